// Inputs the fuzzers of fuzz/ found to crash, hang or break a promise of a
// decoder, kept here exactly as found so that the fault stays mended.
#include "presets/PresetFile.h"

#include <QtTest>

#include <limits>

class TestFuzzRegressions : public QObject
{
    Q_OBJECT

private slots:
    void presetWithHugeReadbackCount_data();
    void presetWithHugeReadbackCount();
};

// The readback count is handed in by the caller; a count far beyond the
// file's lines made the reader walk (and allocate an LED for) every one of
// them: minutes for 13 million, an overflowing line index near INT_MAX.
void TestFuzzRegressions::presetWithHugeReadbackCount_data()
{
    QTest::addColumn<int>("readbacks");
    QTest::addColumn<QString>("error");
    // The fuzzer's input: F0, the count CECFC300 little-endian, the file.
    QTest::newRow("found") << int(0x00CECFC3)
                           << QStringLiteral("Line 4 (LED of readback 1): missing, the file has only 3 lines");
    QTest::newRow("largest") << std::numeric_limits<int>::max()
                             << QStringLiteral("Line 4 (LED of readback 1): missing, the file has only 3 lines");
}

void TestFuzzRegressions::presetWithHugeReadbackCount()
{
    QFETCH(int, readbacks);
    QFETCH(QString, error);
    const QByteArray file("0012\r01\r00\r", 11);
    const PresetFile::Result result = PresetFile::parse(file, readbacks);
    QVERIFY(!result.ok());
    QCOMPARE(result.error, error);
}

QTEST_GUILESS_MAIN(TestFuzzRegressions)
#include "tst_fuzzregressions.moc"
