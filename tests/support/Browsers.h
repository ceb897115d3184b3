#pragma once

// Firefox ESR and Chromium from Debian for the desktop tests, each with a
// fresh profile in a temporary folder and nothing to reach but loopback,
// showing a local page with a textarea, an input, a contenteditable block and
// a read-only textarea.
// The page reports its fields' values (and which one has the focus) to the
// test's own loopback server and takes commands from it (focus a field, set
// its text and put the caret), so a test reads back exactly what
// landed in the page, whatever the browser shares on the accessibility bus.
// Start a browser once per test: it costs a few CPU seconds.

#include "support/Await.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

#include <chrono>
#include <csignal>
#include <deque>
#include <functional>
#include <mutex>
#include <unistd.h>

namespace velmora::test {

class FieldPage {
public:
    static constexpr const char *fields[] = {"textarea", "input", "editable"};
    // A read-only text area: nothing can write there.
    static constexpr const char *locked = "locked";

    FieldPage()
    {
        m_server.setHandler([this](const RecordedRequest &request) -> std::optional<HttpScript> {
            if (request.path == "/page.html")
                return HttpScript::text(200, html(), {{"Content-Type", "text/html; charset=utf-8"}});
            if (request.path == "/report") {
                const QJsonObject report = QJsonDocument::fromJson(request.body).object();
                std::lock_guard lock(m_mutex);
                if (report.value(QStringLiteral("n")).toInt() > m_report.value(QStringLiteral("n")).toInt())
                    m_report = report;
                return HttpScript::text(200, "");
            }
            if (request.path == "/command") {
                std::lock_guard lock(m_mutex);
                if (m_commands.empty())
                    return HttpScript().wait(100).head(200, {{"Content-Type", "application/json"}}).body("{}");
                const QByteArray command = QJsonDocument(m_commands.front()).toJson(QJsonDocument::Compact);
                m_commands.pop_front();
                return HttpScript::json(200, command);
            }
            return HttpScript::text(404, "");
        });
    }

    QUrl url() const { return m_server.url("/page.html"); }

    QJsonObject report() const
    {
        std::lock_guard lock(m_mutex);
        return m_report;
    }
    // A page's editor makes a typed space a no-break space where a plain one would vanish.
    QString value(const char *field) const
    {
        return report().value(QLatin1String(field)).toString().replace(QChar(0x00a0), u' ');
    }
    QString focused() const { return report().value(QStringLiteral("focused")).toString(); }
    bool loaded() const { return !report().isEmpty(); }

    // Focuses the field and sets its text with the caret at caret (its end
    // when negative), or [caret, end) selected; resolves once the page said so.
    bool setField(const char *field, const QString &text, int caret = -1, int end = -1)
    {
        {
            std::lock_guard lock(m_mutex);
            const int at = caret < 0 ? int(text.size()) : caret;
            m_commands.push_back(
                {{"focus", QLatin1String(field)}, {"text", text}, {"caret", at}, {"end", end < 0 ? at : end}});
        }
        return spinUntil([&] { return focused() == QLatin1String(field) && value(field) == text; },
                         std::chrono::seconds(10));
    }

    // Waits until the field holds text; then, a moment later, that it still does (it came once).
    bool holdsOnce(const char *field, const QString &text, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        if (!spinUntil([&] { return value(field) == text; }, timeout))
            return false;
        spinFor(std::chrono::milliseconds(400));
        return value(field) == text;
    }

private:
    static QByteArray html()
    {
        return R"(<!doctype html><html><head><meta charset="utf-8"><title>Fields</title></head><body>
<textarea id="textarea" rows="4" cols="50"></textarea><br>
<input id="input" size="50"><br>
<div id="editable" contenteditable="true" style="border:1px solid #888;min-height:40px;width:400px"></div>
<textarea id="locked" rows="2" cols="50" readonly></textarea>
<script>
let n = 0;
function value(id) { const e = document.getElementById(id); return id === 'editable' ? e.innerText : e.value; }
function report() {
  const body = {n: ++n, focused: document.activeElement ? document.activeElement.id : ''};
  for (const id of ['textarea', 'input', 'editable', 'locked']) body[id] = value(id);
  fetch('/report', {method: 'POST', body: JSON.stringify(body)});
}
for (const id of ['textarea', 'input', 'editable', 'locked']) {
  const e = document.getElementById(id);
  e.addEventListener('input', report);
  e.addEventListener('focus', report);
}
async function poll() {
  for (;;) {
    try {
      const c = await (await fetch('/command')).json();
      if (!c.focus) continue;
      const e = document.getElementById(c.focus);
      e.focus();
      if (c.focus === 'editable') {
        e.textContent = c.text;
        const s = window.getSelection();
        if (e.firstChild) s.setBaseAndExtent(e.firstChild, c.caret, e.firstChild, c.end); else s.collapse(e, 0);
      } else {
        e.value = c.text;
        e.setSelectionRange(c.caret, c.end);
      }
      report();
    } catch (x) {
      await new Promise(r => setTimeout(r, 200));
    }
  }
}
report();
poll();
</script></body></html>)";
    }

    ScriptedHttpServer m_server;
    mutable std::mutex m_mutex;
    QJsonObject m_report;
    std::deque<QJsonObject> m_commands;
};

class Browser {
public:
    enum class Kind { Firefox, Chromium, ChromiumWithRendererAccessibility, FirefoxOnWayland };

    explicit Browser(Kind kind) : m_kind(kind) {}
    ~Browser()
    {
        // The browser and the processes it started, by their group.
        if (m_process.state() != QProcess::NotRunning) {
            const pid_t group = pid_t(m_process.processId());
            ::kill(-group, SIGTERM);
            if (!m_process.waitForFinished(5000))
                ::kill(-group, SIGKILL);
            m_process.waitForFinished(2000);
        }
    }

    Kind kind() const { return m_kind; }
    const char *name() const
    {
        switch (m_kind) {
        case Kind::Firefox:
            return "Firefox";
        case Kind::Chromium:
            return "Chromium";
        case Kind::ChromiumWithRendererAccessibility:
            return "Chromium with renderer accessibility";
        case Kind::FirefoxOnWayland:
            return "Firefox on Wayland";
        }
        return "";
    }
    // Whether the page's fields are on the accessibility bus.
    bool sharesPageText() const { return m_kind != Kind::Chromium; }

    // Starts the browser on the page and waits until the page has loaded.
    bool start(FieldPage &page)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("MOZ_HEADLESS"));
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("GNOME_ACCESSIBILITY"), QStringLiteral("1"));
        env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("0"));
        if (m_kind == Kind::FirefoxOnWayland)
            env.insert(QStringLiteral("MOZ_ENABLE_WAYLAND"), QStringLiteral("1"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setStandardOutputFile(m_home.filePath(QStringLiteral("browser.log")));
        m_process.setChildProcessModifier([] { ::setpgid(0, 0); });
        const QString url = page.url().toString();
        if (m_kind == Kind::Firefox || m_kind == Kind::FirefoxOnWayland) {
            const QString profile = m_home.filePath(QStringLiteral("profile"));
            QDir().mkpath(profile);
            QFile prefs(profile + QStringLiteral("/user.js"));
            prefs.open(QIODevice::WriteOnly);
            for (const char *pref : {
                     R"("accessibility.force_disabled", 0)", R"("app.update.enabled", false)",
                     R"("app.update.auto", false)", R"("app.normandy.enabled", false)",
                     R"("browser.shell.checkDefaultBrowser", false)",
                     R"("browser.startup.homepage_override.mstone", "ignore")",
                     R"("browser.aboutwelcome.enabled", false)", R"("browser.startup.page", 0)",
                     R"("browser.newtabpage.enabled", false)", R"("browser.tabs.firefox-view", false)",
                     R"("browser.sessionstore.resume_from_crash", false)",
                     R"("browser.safebrowsing.malware.enabled", false)",
                     R"("browser.safebrowsing.phishing.enabled", false)",
                     R"("datareporting.policy.dataSubmissionEnabled", false)",
                     R"("datareporting.healthreport.uploadEnabled", false)", R"("toolkit.telemetry.enabled", false)",
                     R"("toolkit.telemetry.reportingpolicy.firstRun", false)", R"("extensions.update.enabled", false)",
                     R"("network.captive-portal-service.enabled", false)",
                     R"("network.connectivity-service.enabled", false)", R"("network.dns.disablePrefetch", true)",
                     R"("network.prefetch-next", false)", R"("browser.search.update", false)",
                     R"("media.gmp-manager.updateEnabled", false)"})
                prefs.write(QByteArray("user_pref(") + pref + ");\n");
            prefs.close();
            m_process.start(QStringLiteral("/usr/bin/firefox-esr"),
                            {QStringLiteral("--no-remote"), QStringLiteral("--new-instance"), QStringLiteral("--profile"),
                             profile, url});
        } else {
            QStringList arguments = {QStringLiteral("--user-data-dir=") + m_home.filePath(QStringLiteral("chromium")),
                                     QStringLiteral("--no-first-run"),
                                     QStringLiteral("--no-default-browser-check"),
                                     QStringLiteral("--disable-background-networking"),
                                     QStringLiteral("--disable-component-update"),
                                     QStringLiteral("--disable-sync"),
                                     QStringLiteral("--disable-gpu"),
                                     QStringLiteral("--disable-quic"),
                                     QStringLiteral("--password-store=basic"),
                                     QStringLiteral("--window-position=0,0"),
                                     QStringLiteral("--window-size=900,700")};
            if (m_kind == Kind::ChromiumWithRendererAccessibility)
                arguments << QStringLiteral("--force-renderer-accessibility");
            // Its sandbox refuses to run as root.
            if (::geteuid() == 0)
                arguments << QStringLiteral("--no-sandbox");
            arguments << url;
            m_process.start(QStringLiteral("/usr/bin/chromium"), arguments);
        }
        if (!m_process.waitForStarted(10000))
            return false;
        return spinUntil([&] { return page.loaded(); }, std::chrono::seconds(60));
    }

    // Gives the browser's window the keyboard focus (there is no window
    // manager to do it; on Wayland the compositor gave it the focus as it showed).
    bool focusWindow()
    {
        if (m_kind == Kind::FirefoxOnWayland)
            return true;
        if (m_window.isEmpty()) {
            spinUntil(
                [&] {
                    QProcess search;
                    search.start(QStringLiteral("xdotool"),
                                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                  QString::number(m_process.processId())});
                    search.waitForFinished(5000);
                    m_window = QString::fromUtf8(search.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts).value(0);
                    return !m_window.isEmpty();
                },
                std::chrono::seconds(20));
        }
        if (m_window.isEmpty())
            return false;
        QProcess focus;
        focus.start(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), m_window});
        return focus.waitForFinished(5000) && focus.exitCode() == 0;
    }

    qint64 pid() const { return m_process.processId(); }
    QString log() const
    {
        QFile file(m_home.filePath(QStringLiteral("browser.log")));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll().right(2000));
    }

private:
    Kind m_kind;
    TempDir m_home;
    QProcess m_process;
    QString m_window;
};

} // namespace velmora::test
