#include "EditorFixture.h"

#include <QCoreApplication>
#include <QDir>

EditorFixture::EditorFixture(std::vector<std::shared_ptr<UsbBackend>> b, const QString &websiteBase)
    : backends(std::move(b))
{
    platform.documents = QDir(dir.path()).filePath(QStringLiteral("Documents"));
    platform.temp = QDir(dir.path()).filePath(QStringLiteral("tmp"));
    QDir().mkpath(platform.documents);
    QDir().mkpath(platform.temp);
    app = std::make_unique<EditorApp>(clock, dialogs, platform, backends, websiteBase);
}

EditorFixture::~EditorFixture()
{
    app.reset();
}

void EditorFixture::start()
{
    app->start(true);
}

void EditorFixture::run(int ms)
{
    const qint64 end = clock.nowUs() + qint64(ms) * 1000;
    while (clock.nowUs() < end)
        clock.idle();
}

QString EditorFixture::settingsFolder() const
{
    return QDir(platform.documents).filePath(QStringLiteral("Tavrin/Strell X"));
}
