// The platform layer as far as it runs on this system.
#include <QDesktopServices>
#include <QLibrary>
#include <QObject>
#include <QTest>
#include <QUrl>
#include <vector>

#include "platform/program_module.h"
#include "platform/system_web_opener.h"
#include "platform/tone_output.h"

using keyvora::platform::is_https_address;
using keyvora::platform::SystemWebOpener;

// Stands in for the browser: QDesktopServices hands https addresses to it.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls.push_back(url); }
};

class PlatformTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void https_addresses_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("maker's site") << QStringLiteral("https://www.ombriq.example") << true;
        QTest::newRow("with a path")
            << QStringLiteral("https://www.ombriq.example/help?x=1") << true;
        QTest::newRow("plain http") << QStringLiteral("http://www.ombriq.example") << false;
        QTest::newRow("no scheme") << QStringLiteral("www.ombriq.example") << false;
        QTest::newRow("local file") << QStringLiteral("file:///etc/passwd") << false;
        QTest::newRow("script") << QStringLiteral("javascript:alert(1)") << false;
        QTest::newRow("no host") << QStringLiteral("https://") << false;
        QTest::newRow("user info") << QStringLiteral("https://evil@www.ombriq.example") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void https_addresses() {
        QFETCH(QString, address);
        QFETCH(bool, accepted);
        QCOMPARE(is_https_address(address), accepted);
    }

    void opener_hands_only_https_to_the_browser() {
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        SystemWebOpener opener;
        opener.open(QStringLiteral("http://www.ombriq.example"));
        opener.open(QStringLiteral("file:///tmp"));
        opener.open(QStringLiteral("https://www.ombriq.example"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(catcher.urls.size(), std::size_t{1});
        QCOMPARE(catcher.urls[0], QUrl(QStringLiteral("https://www.ombriq.example")));
    }

#ifndef _WIN32
    // A module that is nowhere: the message names it, so that a user's report says which file
    // an installation lacks.
    void missing_program_module_is_named() {
        QLibrary module;
        QString problem;
        QVERIFY(!keyvora::platform::load_program_module(
            module, QStringLiteral("keyvora_absent_module"), problem));
        QVERIFY(!module.isLoaded());
        QVERIFY2(problem.startsWith(QStringLiteral(
                     "The program module keyvora_absent_module could not be loaded: ")),
                 qPrintable(problem));
        QVERIFY2(problem.contains(QStringLiteral("keyvora_absent_module.so")), qPrintable(problem));
    }
#endif

#ifdef KEYVORA_TONE_MODULE_FILE
    // The program finds the tone through these exported names only: hidden visibility or a
    // missing library would leave every key silent without any other sign.
    void tone_module_loads_and_plays() {
        QLibrary module(QStringLiteral(KEYVORA_TONE_MODULE_FILE));
        QVERIFY2(module.load(), qPrintable(module.errorString()));
        auto play = reinterpret_cast<keyvora::platform::PlayTone>(
            module.resolve(keyvora::platform::PLAY_TONE_SYMBOL));
        auto release = reinterpret_cast<keyvora::platform::ReleaseTone>(
            module.resolve(keyvora::platform::RELEASE_TONE_SYMBOL));
        QVERIFY(play != nullptr);
        QVERIFY(release != nullptr);
        // With or without an audio device here, a tone and a second one after it come back, and
        // no tone is tried for a nonsensical pitch or length.
        play(880, 20);
        play(440, 20);
        play(0, 20);
        play(440, 0);
        release();
        release();
    }
#endif
};

QTEST_MAIN(PlatformTest)
#include "platform_test.moc"
