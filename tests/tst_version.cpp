/*
 * Pins the version text rules: AppVersion::parse accepts only plain dot-separated ASCII numbers,
 * trimmed of surrounding blanks and line ends, and isNewer compares two texts number by number.
 * Rows fix the rejections (prefixes, suffixes, signs, empty numbers, overflow, markup, non-ASCII
 * digits), the equality of 1.6 and 1.6.0, and a false answer whenever either side fails to parse.
 * The last test ties the current version text to the build's major and minor macros and checks
 * that it parses back with two numbers.
 */
#include "updates/AppVersion.h"

#include <QtTest>

class TestVersion : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void isNewer_data();
    void isNewer();
    void currentVersionText();
};

void TestVersion::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("version"); // QVersionNumber::toString of the result

    QTest::newRow("major.minor") << "1.6" << true << "1.6";
    QTest::newRow("three numbers") << "1.5.9" << true << "1.5.9";
    // toString keeps the third number, although isNewer treats 1.6.0 and 1.6 as equal.
    QTest::newRow("trailing zero kept") << "1.6.0" << true << "1.6.0";
    QTest::newRow("one number") << "2" << true << "2";
    // Line ends and blanks around the text are trimmed before parsing; blanks inside it are not,
    // as the "inner space" row shows.
    QTest::newRow("line end") << "1.7\r\n" << true << "1.7";
    QTest::newRow("surrounding blanks") << " \t1.6.1 \n" << true << "1.6.1";
    QTest::newRow("empty") << "" << false << "";
    QTest::newRow("blank") << " \r\n" << false << "";
    QTest::newRow("words") << "Version info not available" << false << "";
    QTest::newRow("prefix v") << "v1.6" << false << "";
    QTest::newRow("suffix") << "1.6-beta" << false << "";
    QTest::newRow("inner space") << "1. 6" << false << "";
    QTest::newRow("sign") << "1.-6" << false << "";
    QTest::newRow("plus sign") << "+1.6" << false << "";
    QTest::newRow("double dot") << "1..6" << false << "";
    QTest::newRow("trailing dot") << "1.6." << false << "";
    QTest::newRow("leading dot") << ".6" << false << "";
    // 99999999999 does not fit in a 32-bit int, so the text is rejected rather than wrapped
    // around.
    QTest::newRow("too large") << "1.99999999999" << false << "";
    QTest::newRow("html page") << "<html>404</html>" << false << "";
    // Digits of another script are refused, even though Unicode classes them as digits.
    QTest::newRow("non-ASCII digits") << QString::fromUtf8("\u0661.\u0666") << false << "";
}

void TestVersion::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QString, version);

    const auto parsed = AppVersion::parse(text);
    QCOMPARE(parsed.has_value(), valid);
    if (valid)
        QCOMPARE(parsed->toString(), version);
}

void TestVersion::isNewer_data()
{
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("newer");

    QTest::newRow("1.7 over 1.6") << "1.7"
                                  << "1.6" << true;
    QTest::newRow("same") << "1.6"
                          << "1.6" << false;
    // The second number decides: 5 < 6, whatever follows.
    QTest::newRow("1.5.9 is older than 1.6") << "1.5.9"
                                             << "1.6" << false;
    QTest::newRow("1.6 over 1.5.9") << "1.6"
                                    << "1.5.9" << true;
    QTest::newRow("1.6.1 over 1.6") << "1.6.1"
                                    << "1.6" << true;
    QTest::newRow("1.7 over 1.6.1") << "1.7"
                                    << "1.6.1" << true;
    QTest::newRow("1.6.0 equals 1.6") << "1.6.0"
                                      << "1.6" << false;
    QTest::newRow("1.6 equals 1.6.0") << "1.6"
                                      << "1.6.0" << false;
    // The comparison is numeric, not textual: 10 > 9, although "1.10" sorts before "1.9" as text.
    QTest::newRow("1.10 over 1.9") << "1.10"
                                   << "1.9" << true;
    QTest::newRow("2.0 over 1.16") << "2.0"
                                   << "1.16" << true;
    QTest::newRow("older") << "1.5"
                           << "1.6" << false;
    QTest::newRow("site with line end") << "1.7\n"
                                        << "1.6" << true;
    // A side that is empty or not a version never counts as newer, whichever side it is.
    QTest::newRow("site empty") << ""
                                << "1.6" << false;
    QTest::newRow("site not a version") << "Version info not available"
                                        << "1.6" << false;
    QTest::newRow("current empty") << "1.7"
                                   << "" << false;
}

void TestVersion::isNewer()
{
    QFETCH(QString, site);
    QFETCH(QString, current);
    QFETCH(bool, newer);

    QCOMPARE(AppVersion::isNewer(site, current), newer);
}

void TestVersion::currentVersionText()
{
    const QString text = AppVersion::currentVersionText();
    // The text is built from the build's major and minor numbers only.
    QCOMPARE(text, QStringLiteral("%1.%2").arg(STRELLX_VERSION_MAJOR).arg(STRELLX_VERSION_MINOR));
    const auto parsed = AppVersion::parse(text);
    QVERIFY(parsed);
    // Exactly two numbers: the current version text carries no patch number.
    QCOMPARE(parsed->segmentCount(), 2);
}

QTEST_GUILESS_MAIN(TestVersion)
#include "tst_version.moc"
