/*
 * Checks how the program comes up: which window system it asks Qt for, what it prints on the
 * command line, and how the splash window leads to the main window. The platform and centring
 * tests call plain functions with made-up input, while the command line test runs the built
 * program as a separate process. The splash tests call the tick handler by hand, so they reach the
 * hand-over without waiting for the one-second timer.
 */
#include "WindowFixture.h"
#include "app/SplashWindow.h"
#include "app/Startup.h"
#include "platform/CodePage.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QProcess>
#include <QTimer>

using namespace zelm;

// Qt Test runs the slots in the order declared here, and one with a partner ending in _data once
// for each row. They share one process, so a default locale or application name set by one slot
// stays set for the next.
class TestSplash : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void centresBySinglePrecisionHalves_data();
    void centresBySinglePrecisionHalves();
    void sequenceTickByTick();
    void closingTheMainWindowEndsTheProgram();
    void startsOnlyWithTheCodePage();
    void speaksJapaneseThroughout();
    void helpAndVersionNeedNoDisplay_data();
    void helpAndVersionNeedNoDisplay();
    void theDockKnowsTheWindowByItsMenuEntry();
    void waylandSessionsRunThroughXWayland_data();
    void waylandSessionsRunThroughXWayland();
};

void TestSplash::waylandSessionsRunThroughXWayland_data()
{
    QTest::addColumn<QByteArrayList>("environment"); // QT_QPA_PLATFORM, XDG_SESSION_TYPE,
                                                     // WAYLAND_DISPLAY, DISPLAY
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<QByteArray>("chosen"); // empty: Qt's own choice
    // Qt tries the names in such a list in order, so Wayland remains as the fallback if xcb cannot
    // start.
    QTest::newRow("GNOME on Wayland, with XWayland")
        << QByteArrayList{"", "wayland", "wayland-0", ":0"} << QByteArrayList{}
        << QByteArray("xcb;wayland");
    QTest::newRow("a Wayland display, no session type")
        << QByteArrayList{"", "", "wayland-0", ":1"} << QByteArrayList{}
        << QByteArray("xcb;wayland");
    // With DISPLAY empty there is no X server to reach, so a Wayland session alone does not bring
    // the preference about.
    QTest::newRow("Wayland without XWayland")
        << QByteArrayList{"", "wayland", "wayland-0", ""} << QByteArrayList{} << QByteArray();
    QTest::newRow("an X11 session")
        << QByteArrayList{"", "x11", "", ":0"} << QByteArrayList{} << QByteArray();
    QTest::newRow("the user's platform") << QByteArrayList{"wayland", "wayland", "wayland-0", ":0"}
                                         << QByteArrayList{} << QByteArray();
    QTest::newRow("the user's -platform") << QByteArrayList{"", "wayland", "wayland-0", ":0"}
                                          << QByteArrayList{"-platform", "wayland"} << QByteArray();
    QTest::newRow("the user's --platform")
        << QByteArrayList{"", "wayland", "wayland-0", ":0"}
        << QByteArrayList{"--platform", "wayland"} << QByteArray();
    QTest::newRow("another argument") << QByteArrayList{"", "wayland", "wayland-0", ":0"}
                                      << QByteArrayList{"-reverse"} << QByteArray("xcb;wayland");
}

void TestSplash::waylandSessionsRunThroughXWayland()
{
    QFETCH(QByteArrayList, environment);
    QFETCH(QByteArrayList, arguments);
    QFETCH(QByteArray, chosen);
    const SessionEnvironment session{environment[0], environment[1], environment[2],
                                     environment[3]};
    // Built as main receives it, with the program name first and counted: -platform wayland gives
    // a count of 3. The pointers belong to the byte arrays in arguments, which must stay unchanged
    // until the call returns.
    std::vector<const char*> argv{"zelm"};
    for (const QByteArray& argument : arguments)
        argv.push_back(argument.constData());
    const std::optional<QByteArray> platform =
        PreferredWindowSystem(session, int(argv.size()), argv.data());
    QCOMPARE(platform.value_or(QByteArray()), chosen);
}

void TestSplash::helpAndVersionNeedNoDisplay_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QByteArray>("starts");
    QTest::newRow("--help") << "--help" << QByteArray("Usage: zelm");
    QTest::newRow("-h") << "-h" << QByteArray("Usage: zelm");
    QTest::newRow("--version") << "--version" << QByteArray("zelm " ZELM_VERSION "\n");
    QTest::newRow("-v") << "-v" << QByteArray("zelm " ZELM_VERSION "\n");
}

void TestSplash::helpAndVersionNeedNoDisplay()
{
    QFETCH(QString, argument);
    QFETCH(QByteArray, starts);
    // No display at all, and no offscreen platform either: the window system is never asked.
    QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        bare.remove(QString::fromLatin1(name));
    QProcess zelm;
    zelm.setProcessEnvironment(bare);
    zelm.start(QStringLiteral(ZELM_EXE), {argument});
    QVERIFY(zelm.waitForFinished(20000));
    QCOMPARE(zelm.exitStatus(), QProcess::NormalExit);
    QCOMPARE(zelm.exitCode(), 0);
    const QByteArray out = zelm.readAllStandardOutput();
    QVERIFY2(out.startsWith(starts), out.constData());
    QCOMPARE(zelm.readAllStandardError(), QByteArray());
}

void TestSplash::theDockKnowsTheWindowByItsMenuEntry()
{
    NameApplication();
    // Wayland's app id, and the desktop file of the menu entry.
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("io.github.zelm.Zelm"));
    QFile entry(QStringLiteral(ZELM_DESKTOP_FILE));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QByteArray text = entry.readAll();
    // completeBaseName drops just the last suffix, so the dots in io.github.zelm.Zelm survive;
    // baseName would stop at io.
    QCOMPARE(QFileInfo(entry.fileName()).completeBaseName(), QGuiApplication::desktopFileName());
    // X11 gives the window the application's name as its class.
    QVERIFY(
        text.contains("\nStartupWMClass=" + QCoreApplication::applicationName().toUtf8() + "\n"));
    QVERIFY(text.contains("\nExec=zelm\n"));
}

void TestSplash::centresBySinglePrecisionHalves_data()
{
    QTest::addColumn<QSizeF>("screen");
    QTest::addColumn<QPointF>("position");
    // In twips, 15 to the pixel: 1024 x 768 is 15360 x 11520. (15360 - 2115) / 2 = 6622.5 and
    // (11520 - 555) / 2 = 5482.5, with the half twip kept.
    QTest::newRow("1024 x 768") << QSizeF(15360, 11520) << QPointF(6622.5, 5482.5);
    // (1500 - 2115) / 2 = -307.5: the position goes negative instead of stopping at the screen's
    // edge, so the window overhangs equally on both sides.
    QTest::newRow("screen smaller than the window") << QSizeF(1500, 300) << QPointF(-307.5, -127.5);
}

void TestSplash::centresBySinglePrecisionHalves()
{
    QFETCH(QSizeF, screen);
    QFETCH(QPointF, position);
    QCOMPARE(CentredPositionTwips(screen, QSizeF(2115, 555)), position);
}

void TestSplash::sequenceTickByTick()
{
    int handOvers = 0;
    SplashWindow splash([&] { ++handOvers; });
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    QCOMPARE(splash.size(), QSize(141, 37));
    QVERIFY(splash.windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(splash.windowTitle(), QStringLiteral("Zelm"));
    QVERIFY(splash.timer()->isActive());
    QCOMPARE(splash.timer()->interval(), 1000);
    auto* picture = splash.findChild<QLabel*>(QStringLiteral("pctMain"));
    auto* version = splash.findChild<QLabel*>(QStringLiteral("lblZelm"));
    auto* credit = splash.findChild<QLabel*>(QStringLiteral("lblKEM"));
    QVERIFY(picture && version && credit);
    QCOMPARE(version->text(), QStringLiteral("Zelm Ver1.00"));
    QCOMPARE(credit->text(), QStringLiteral("Programed by KEM"));

    // Tick 2 swaps the picture for the two texts, and tick 4 hides the splash and hands over.
    // Ticks 1 and 3 change nothing, and 5 and 6 show that a late tick does not hand over twice.
    struct Step
    {
        bool picture, text, splashShown;
        int handOvers;
    };
    // Before any tick, then after ticks 1 to 6.
    const Step steps[] = {{true, false, true, 0}, {true, false, true, 0},  {false, true, true, 0},
                          {false, true, true, 0}, {false, true, false, 1}, {false, true, false, 1},
                          {false, true, false, 1}};
    // The loop does not return to the event loop between ticks, so the splash's own running timer
    // cannot slip an extra one in.
    for (int tick = 0; tick < 7; ++tick) {
        if (tick > 0)
            splash.tmrMain_Timer();
        const Step& s = steps[tick];
        // isHidden reads the label's own flag. isVisible would turn false along with the splash
        // window at tick 4, where the texts still count as shown.
        QVERIFY2(!picture->isHidden() == s.picture, qPrintable(QString::number(tick)));
        QVERIFY2(!version->isHidden() == s.text, qPrintable(QString::number(tick)));
        QVERIFY2(!credit->isHidden() == s.text, qPrintable(QString::number(tick)));
        QVERIFY2(splash.isVisible() == s.splashShown, qPrintable(QString::number(tick)));
        QCOMPARE(handOvers, s.handOvers);
    }
    QVERIFY(!splash.timer()->isActive());
}

void TestSplash::closingTheMainWindowEndsTheProgram()
{
    test::FakeDesktop desktop;
    QTemporaryDir dir;
    // Declared before the splash, whose callback fills it, and after the desktop and folder it is
    // given. Destruction runs the other way round, so both outlive the window.
    std::unique_ptr<MainWindow> mainWindow;
    SplashWindow splash([&] {
        mainWindow = std::make_unique<MainWindow>(
            desktop, AppFolders{dir.path(), dir.path() + "/preview", dir.path(), {}});
        mainWindow->show();
    });
    splash.show();
    // The fourth tick runs the callback within the call itself, so the main window can be checked
    // straight after the loop.
    for (int tick = 0; tick < 4; ++tick)
        splash.tmrMain_Timer();
    QVERIFY(mainWindow);
    QVERIFY(mainWindow->isVisible());
    QVERIFY(!splash.isVisible());
    // Queued so that the window closes once exec is running; closing the last window then makes
    // exec return 0. If that fails, the second timer ends it with 1 after ten seconds instead of
    // hanging.
    QTimer::singleShot(0, mainWindow.get(), [&] { mainWindow->close(); });
    QTimer::singleShot(10000, mainWindow.get(), [] { QCoreApplication::exit(1); });
    QCOMPARE(QCoreApplication::exec(), 0);
}

void TestSplash::startsOnlyWithTheCodePage()
{
    test::FakeDesktop desktop;
    // The machine running the tests must have the code page itself. The calls below are told the
    // answer as an argument, so the refusal can be tried there too.
    QVERIFY(CodePageAvailable());
    QVERIFY(CodePageReady(desktop, true));
    QVERIFY(desktop.warnings.isEmpty());
    QVERIFY(!CodePageReady(desktop, false));
    QCOMPARE(desktop.warnings.size(), 1);
    QVERIFY(desktop.warnings.first().contains(QStringLiteral("Shift_JIS")));
}

void TestSplash::speaksJapaneseThroughout()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); // as a user's may be
    // QLocale() takes the process-wide default, so the installed language has to replace the
    // English one set above.
    InstallWindowLanguage(WindowLanguage::Japanese);
    QCOMPARE(QLocale().language(), QLocale::Japanese);
    // So the save dialog's dates and sizes read as the rest of the window does.
    QCOMPARE(QLocale().toString(QDate(2026, 12, 20), QLocale::LongFormat),
             QString::fromUtf8("2026年12月20日日曜日"));
}

QTEST_MAIN(TestSplash)
#include "tst_splash.moc"
