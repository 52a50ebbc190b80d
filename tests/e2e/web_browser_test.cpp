// The site browser against the fixture sites with real WebEngine: the
// operations the recipes and the main window use, and the old-engine
// script idioms of the recipes running unchanged.

#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "code_page.h"
#include "delay.h"
#include "fixture_sites.h"
#include "web_browser.h"

using qingli::ScriptError;
using qingli::WebBrowser;

namespace {

std::string local(const char* utf8) { return qingli::Utf8ToLocal(utf8); }

// A script's value, read outside WebBrowser so that the checks do not rest
// on the code under test.
QVariant evaluate(WebBrowser* browser, const QString& js) {
    QVariant value;
    bool done = false;
    browser->page()->runJavaScript(js, [&](const QVariant& v) {
        value = v;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 10000)) return QStringLiteral("<no answer>");
    return value;
}

QStringList events(WebBrowser* browser) {
    return evaluate(browser, QStringLiteral("events")).toStringList();
}

bool loadAndWait(WebBrowser* browser, const QString& url) {
    QSignalSpy finished(browser->page(), &QWebEnginePage::loadFinished);
    browser->Navigate(url.toStdString());
    return finished.wait(15000);
}

// Runs code; true when it completed, false when RunScript reported failure.
bool runs(WebBrowser* browser, const std::string& code) {
    try {
        browser->RunScript(code);
        return true;
    } catch (const ScriptError&) {
        return false;
    }
}

}  // namespace

class WebBrowserTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<WebBrowser> m_browser;
    const QString m_idioms = qingli::test::siteUrl(QStringLiteral("idioms.test"));

private slots:
    void init() {
        m_browser = std::make_unique<WebBrowser>();
        m_browser->setObjectName(QStringLiteral("systemlistsiteWebBrowser_0_0"));
        m_browser->resize(800, 600);
        m_browser->show();
    }
    void cleanup() { m_browser.reset(); }

    void navigateBusyAndDocument() {
        QCOMPARE(m_browser->Name(), std::string("systemlistsiteWebBrowser_0_0"));
        QVERIFY(!m_browser->HasDocument());
        QVERIFY(!runs(m_browser.get(), "var x = 1;"));  // no document yet
        QCOMPARE(m_browser->BodyText(), std::string());

        bool busyAtStart = false;
        connect(m_browser->page(), &QWebEnginePage::loadStarted, this,
                [&] { busyAtStart = m_browser->Busy(); });
        QVERIFY(loadAndWait(m_browser.get(), m_idioms));
        QVERIFY(busyAtStart);
        QVERIFY(!m_browser->Busy());
        QVERIFY(m_browser->HasDocument());

        // Refresh reloads: page state set by a script is gone afterwards.
        m_browser->RunScript("var marker = 7;");
        QCOMPARE(evaluate(m_browser.get(), QStringLiteral("typeof marker")).toString(), QStringLiteral("number"));
        QSignalSpy reloaded(m_browser->page(), &QWebEnginePage::loadFinished);
        m_browser->Refresh();
        QVERIFY(reloaded.wait(15000));
        QCOMPARE(evaluate(m_browser.get(), QStringLiteral("typeof marker")).toString(), QStringLiteral("undefined"));
    }

    void chineseTitleAndBodyText() {
        QVERIFY(loadAndWait(m_browser.get(), m_idioms));
        QCOMPARE(m_browser->Title(), local("老引擎写法"));
        const std::string body = m_browser->BodyText();
        QVERIFY(body.find(local("开心网登录 欢迎回来")) != std::string::npos);
        QVERIFY(body.find(local("问题一（又）")) != std::string::npos);
        // Unknown hosts get a generated page named after the host.
        QVERIFY(loadAndWait(m_browser.get(), qingli::test::siteUrl(QStringLiteral("www.kaixin001.com"))));
        QCOMPARE(m_browser->Title(), std::string("www.kaixin001.com"));
    }

    void fieldScriptFocusValueBlur() {
        QVERIFY(loadAndWait(m_browser.get(), m_idioms));
        // The field script as the recipes build it; the value holds a quote
        // and a backslash, escaped for the script string.
        const std::string e = "document.getElementsByName(\"username\")[0]";
        m_browser->RunScript(e + ".fireEvent(\"onFocus\");" + e + ".value=\"a\\\"b\\\\c\";" + e +
                             ".fireEvent(\"onBlur\");");
        QCOMPARE(evaluate(m_browser.get(), e.c_str() + QStringLiteral(".value")).toString(), QStringLiteral("a\"b\\c"));
        QCOMPARE(events(m_browser.get()), QStringList({"focus:username", "blur:username"}));
        QCOMPARE(evaluate(m_browser.get(), QStringLiteral("oldEngine")).toBool(), false);

        // Chinese values arrive as the page's text; fireEvent("onchange").
        m_browser->RunScript(e + ".value=\"" + local("张三") + "\";" + e + ".fireEvent(\"onchange\");");
        QCOMPARE(events(m_browser.get()).last(), QStringLiteral("change:张三"));

        // Drop-down question: selectedIndex set from text.
        m_browser->RunScript("document.getElementsByName(\"questionid\")[0].selectedIndex=\"2\";"
                             "document.getElementsByName(\"questionid\")[0].fireEvent(\"onchange\");");
        QCOMPARE(events(m_browser.get()).last(), QStringLiteral("question:2"));

        // A field the page lacks: the script fails at its first statement.
        QVERIFY(!runs(m_browser.get(), "document.getElementsByName(\"nosuch\")[0].fireEvent(\"onFocus\");"));
    }

    void focusMethod() {
        QVERIFY(loadAndWait(m_browser.get(), m_idioms));
        m_browser->RunScript("document.getElementsByName(\"rnd\")[0].Focus();");
        QCOMPARE(evaluate(m_browser.get(), QStringLiteral("document.activeElement.name")).toString(),
                 QStringLiteral("rnd"));
        // The page hears of it only when its window has the focus (not so
        // under a bare X server without a window manager).
        if (QTest::qWaitForWindowActive(m_browser.get(), 2000)) {
            QVERIFY(events(m_browser.get()).contains(QStringLiteral("focus:rnd")));
        }
    }

    void clickByAttribute_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("clicked");
        QTest::addColumn<bool>("completes");
        // The walks over document.all run past the end of this small page
        // and fail after their clicks; the "break" forms stop at the first.
        QTest::newRow("value") << QStringLiteral(
            "var x=\"登 录\";for (i=0;i<1000;i++) if (document.all[i].value==x)document.all[i].click();")
                               << QStringList{"click:loginsubmit"} << false;
        QTest::newRow("value, first only") << QStringLiteral(
            "var x=\"登 录\";for (i=0;i<1000;i++) if (document.all[i].value==x){document.all[i].click();break;}")
                                           << QStringList{"click:loginsubmit"} << true;
        QTest::newRow("innerText") << QStringLiteral(
            "var x=\"退出\";for (i=0;i<1000;i++) if (document.all[i].innerText==x)document.all[i].click();")
                                   << QStringList{"innerText:退出"} << false;
        QTest::newRow("alt") << QStringLiteral(
            "var x=\"登陆\";for (i=0;i<1000;i++) if (document.all[i].alt==x)document.all[i].click();")
                             << QStringList{"alt:登陆"} << false;
        QTest::newRow("root") << QStringLiteral(
            "var x=\"login\";for (i=0;i<1000;i++) if (document.all[i].root==x)document.all[i].click();")
                              << QStringList{"root:login"} << false;
        QTest::newRow("k_value list question") << QStringLiteral(
            "for (i=0;i<1000;i++) if (document.all[i].k_value==\"1\")document.all[i].click();")
                                               << QStringList{"k_value:1", "k_value:1 again"} << false;
        QTest::newRow("any markup attribute") << QStringLiteral(
            "var x=\"x1\";for (i=0;i<1000;i++) if (document.all[i].custom==x)document.all[i].click();")
                                              << QStringList{"custom:x1"} << false;
        QTest::newRow("document.all.item") << QStringLiteral(
            "document.all.item(\"loginsubmit\").click();")
                                           << QStringList{"click:loginsubmit"} << true;
    }

    void clickByAttribute() {
        QFETCH(QString, script);
        QFETCH(QStringList, clicked);
        QFETCH(bool, completes);
        QVERIFY(loadAndWait(m_browser.get(), m_idioms));
        QCOMPARE(runs(m_browser.get(), qingli::Utf8ToLocal(script.toStdString())), completes);
        QCOMPARE(events(m_browser.get()), clicked);
    }

    void expandosFollowTheMarkup() {
        QVERIFY(loadAndWait(m_browser.get(), m_idioms));
        // Absent attributes read as undefined; elements added later and
        // attributes set later read as properties too; assignment sticks.
        m_browser->RunScript(
            "var d=document.createElement('div');d.setAttribute('k_value','7');"
            "d.setAttribute('late','1');document.body.appendChild(d);");
        QCOMPARE(evaluate(m_browser.get(), QStringLiteral(
                              "[document.body.k_value===undefined, d.k_value, typeof d.late]"
                              ".join(',')")).toString(),
                 QStringLiteral("true,7,string"));
        m_browser->RunScript("d.setAttribute('later','2'); d.k_value = {n: 1};");
        QCOMPARE(evaluate(m_browser.get(), QStringLiteral("[d.later, d.k_value.n].join(',')")).toString(),
                 QStringLiteral("2,1"));
    }

    void varsBecomePageGlobals() {
        QVERIFY(loadAndWait(m_browser.get(), m_idioms));
        m_browser->RunScript("var x=\"kept\";for (i=0;i<3;i++) {} function helper(){return 5;}");
        QCOMPARE(evaluate(m_browser.get(), QStringLiteral("[window.x, window.i, helper()].join(',')")).toString(),
                 QStringLiteral("kept,3,5"));
        // Page functions are reachable the same way.
        m_browser->RunScript("note('from script');");
        QCOMPARE(events(m_browser.get()), QStringList{"from script"});
    }

    void failuresReachTheCaller_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("reason");
        QTest::newRow("throw") << QStringLiteral("throw new Error('boom');") << QStringLiteral("boom");
        QTest::newRow("type error") << QStringLiteral("null.x;") << QStringLiteral("TypeError");
        QTest::newRow("syntax") << QStringLiteral("var = ;") << QStringLiteral("SyntaxError");
        QTest::newRow("unknown function") << QStringLiteral("logout();") << QStringLiteral("logout");
    }

    void failuresReachTheCaller() {
        QFETCH(QString, script);
        QFETCH(QString, reason);
        QVERIFY(loadAndWait(m_browser.get(), m_idioms));
        try {
            m_browser->RunScript(script.toStdString());
            QFAIL("no ScriptError");
        } catch (const ScriptError& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(reason), e.what());
        }
        // The browser keeps working after a failure.
        m_browser->RunScript("var after = 1;");
        // A script whose last value is undefined is a success.
        m_browser->RunScript("undefined");
    }

    void slowScriptTimesOut() {
        QVERIFY(loadAndWait(m_browser.get(), m_idioms));
        m_browser->setScriptTimeout(200);
        QVERIFY(!runs(m_browser.get(), "var t=Date.now(); while (Date.now()-t < 1500) {}"));
        m_browser->setScriptTimeout(10000);
        // The late answer of the slow script does no harm.
        m_browser->RunScript("var next = 2;");
        QCOMPARE(evaluate(m_browser.get(), QStringLiteral("next")).toInt(), 2);
    }

    void browserClosedDuringScript() {
        QVERIFY(loadAndWait(m_browser.get(), m_idioms));
        WebBrowser* doomed = m_browser.release();
        QTimer::singleShot(100, [doomed] { delete doomed; });
        QVERIFY(!runs(doomed, "var t=Date.now(); while (Date.now()-t < 1000) {}"));
    }

    void dialogsStaySilent() {
        QVERIFY(loadAndWait(m_browser.get(), m_idioms));
        m_browser->RunScript("alert('hello'); var c = confirm('sure?'); var p = prompt('name', 'x');");
        QCOMPARE(evaluate(m_browser.get(), QStringLiteral("[c, p].join(',')")).toString(), QStringLiteral("false,"));
        QVERIFY(QApplication::topLevelWidgets().size() == 1);  // no dialog appeared
    }

    void titleChangeFires() {
        QVERIFY(loadAndWait(m_browser.get(), m_idioms));
        QSignalSpy titles(m_browser.get(), &WebBrowser::TitleChange);
        m_browser->RunScript(local("document.title = \"新的标题\";"));
        QVERIFY(titles.wait(5000) || !titles.isEmpty());
        QCOMPARE(titles.last().at(0).value<WebBrowser*>(), m_browser.get());
        QCOMPARE(titles.last().at(1).toString(), QStringLiteral("新的标题"));
        QCOMPARE(m_browser->Title(), local("新的标题"));
    }

    void newWindowOpensInTheGivenBrowser_data() {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<bool>("hasOpener");
        QTest::newRow("window.open") << QStringLiteral("window.open('/popup.html');") << true;
        QTest::newRow("target=_blank") << QStringLiteral("document.getElementById('popupLink').click();") << false;
    }

    void newWindowOpensInTheGivenBrowser() {
        QFETCH(QString, opener);
        QVERIFY(loadAndWait(m_browser.get(), m_idioms));
        WebBrowser target;
        target.setObjectName(QStringLiteral("systemlistsiteWebBrowser_0_1"));
        target.resize(800, 600);
        target.show();
        target.Navigate("about:blank");
        QTRY_VERIFY(target.HasDocument());
        QList<WebBrowser*> senders;
        m_browser->setNewWindowHandler([&](WebBrowser* sender) {
            senders << sender;
            qingli::DelayWithMessages(100);  // handlers may ask and wait
            return &target;
        });
        QSignalSpy loaded(target.page(), &QWebEnginePage::loadFinished);
        m_browser->RunScript(opener.toStdString());
        QCOMPARE(senders, QList<WebBrowser*>{m_browser.get()});
        QVERIFY(loaded.wait(15000));
        QCOMPARE(target.Title(), local("弹出窗口"));
        // A script's window.open gets its opener; a target=_blank link opens
        // without one, as Chromium treats such links.
        QFETCH(bool, hasOpener);
        QCOMPARE(evaluate(&target, QStringLiteral("window.opener !== null && window.opener.events !== undefined"))
                     .toBool(),
                 hasOpener);
        // The compatibility script runs in the pop-up too.
        target.RunScript("document.getElementsByName(\"code\")[0].fireEvent(\"onFocus\");");
        QCOMPARE(evaluate(&target, QStringLiteral("window.codeFocused === true")).toBool(), true);
    }

    void newWindowIntoABrowserMadeByTheHandler() {
        // As the main window does it: a new tab and browser made on the
        // spot, told to open about:blank, and handed back at once.
        QVERIFY(loadAndWait(m_browser.get(), m_idioms));
        std::unique_ptr<WebBrowser> made;
        m_browser->setNewWindowHandler([&](WebBrowser*) {
            made = std::make_unique<WebBrowser>();
            made->Navigate("about:blank");
            return made.get();
        });
        m_browser->RunScript("window.open('/popup.html');");
        QVERIFY(made);
        QTRY_COMPARE_WITH_TIMEOUT(made->Title(), local("弹出窗口"), 15000);
        QVERIFY(evaluate(made.get(), QStringLiteral("window.opener !== null")).toBool());
    }

    void refusedNewWindowIsCancelled() {
        QVERIFY(loadAndWait(m_browser.get(), m_idioms));
        int asked = 0;
        m_browser->setNewWindowHandler([&](WebBrowser*) {
            ++asked;
            return nullptr;
        });
        m_browser->RunScript("var w = window.open('/popup.html');");
        QCOMPARE(asked, 1);
        // Chromium hands the script a window object that is closed at once.
        QTRY_VERIFY(evaluate(m_browser.get(), QStringLiteral("w.closed")).toBool());
        QCOMPARE(m_browser->Title(), local("老引擎写法"));

        // Without a handler every new window is cancelled.
        m_browser->setNewWindowHandler(nullptr);
        m_browser->RunScript("var w2 = window.open('/popup.html');");
        QTRY_VERIFY(evaluate(m_browser.get(), QStringLiteral("w2.closed")).toBool());
    }
};

QINGLI_BROWSER_TEST_MAIN(WebBrowserTest)
#include "web_browser_test.moc"
