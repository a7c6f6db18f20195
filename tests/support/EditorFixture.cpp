/*
 * Builds the whole EditorApp, windows included, over the fixture's clock, dialogs and platform,
 * and records its core's log. Controls of the main window are looked up by object name.
 */
#include "EditorFixture.h"

#include <QTest>

#include "shell/ui/MainWindow.h"

#include <QAction>
#include <QPushButton>

EditorFixture::EditorFixture(std::vector<std::shared_ptr<UsbBackend>> b, const EditorCore::Options &options)
    : FixtureBase(std::move(b))
{
    app = std::make_unique<EditorApp>(clock, dialogs, platform, backends, options);
    m_log = std::make_unique<RecordedLog>(app->core().log());
}

// The recorder is released before the app that owns the log it listens to.
EditorFixture::~EditorFixture()
{
    m_log.reset();
    app.reset();
}

// qWaitFor spins the real event loop for up to 5 s. Its result is ignored, so start returns even
// if the devices were never listed.
void EditorFixture::start()
{
    app->start(true);
    // The bridges are listed once the main window is on screen.
    QTest::qWaitFor([this] { return app->devicesListed(); }, 5000);
}

QPushButton *EditorFixture::button(const char *name) const
{
    return control<QPushButton>(name);
}

QAction *EditorFixture::action(const char *name) const
{
    return control<QAction>(name);
}
