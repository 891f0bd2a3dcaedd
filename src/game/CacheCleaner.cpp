/*
 * Runs one clear-cache pass at a time on the UI thread. Start numbers the pass, marks both engines
 * as pending and starts the worker. Each engine's answer clears its bit, but only if it carries
 * the current round. Once no bit is left, the worker is told to go on. Its reports are posted back
 * here, where nothing shows once Stop has run.
 */
#include "game/CacheCleaner.h"

#include "cleaner/MemoryTrim.h"
#include "platform/MessageBox.h"
#include "viewwire/ViewCommands.h"

namespace zelvane {

CacheCleaner::CacheCleaner(Peers peers, std::string cacheFolder)
    : m_peers(std::move(peers)), m_cacheFolder(std::move(cacheFolder)) {}

CacheCleaner::~CacheCleaner() {
    Stop();
}

bool CacheCleaner::Start() {
    if (m_stopped || m_pass.running()) return false;
    const unsigned round = ++m_round;
    m_enginesPending = kHostEngine | kLauncherEngine;
    CleanPass::Work work;
    work.trimMemory = &TrimOwnMemory;
    work.cacheFolder = m_cacheFolder;
    CleanPass::Reports reports;
    reports.trimFailed = [this] {
        // The reports come from the worker, so they are posted to the UI thread.
        m_post.Post([this] {
            if (!m_stopped) ShowNoticeBox({"清除失败", kAppTitle, MbButtons::kOk});
        });
    };
    reports.finished = [this] { m_post.Post([this] { OnPassDone(); }); };
    m_pass.Start(std::move(work), std::move(reports));

    if (m_peers.sendToHost) m_peers.sendToHost(VIEW_CMD_TRIM_MEMORY, "");
    // No host, or a send nobody hears, counts the host engine as cleared at once, so the pass
    // still goes on.
    if (!m_peers.sendToHost || !m_peers.sendToHost(VIEW_CMD_CLEAR_WEB_DATA, std::to_string(round)))
        OnEngineCleared(round, kHostEngine);
    if (m_peers.clearLauncherWebData) {
        // The engine may answer after this object is gone: the answer then
        // does nothing.
        m_peers.clearLauncherWebData([this, life = m_life.watch(), round] {
            if (life) OnEngineCleared(round, kLauncherEngine);
        });
    } else {
        OnEngineCleared(round, kLauncherEngine);
    }
    return true;
}

void CacheCleaner::OnHostReport(uint32_t code, const std::string& text) {
    // The round travels as text: during round 2, a late "1" is ignored.
    if (code == VIEW_CMD_WEB_DATA_CLEARED && text == std::to_string(m_round)) {
        OnEngineCleared(m_round, kHostEngine);
    }
}

void CacheCleaner::OnEngineCleared(unsigned round, Engine engine) {
    // A repeated answer finds its bit already cleared and does nothing.
    if (round != m_round || !(m_enginesPending & engine)) return;
    m_enginesPending &= ~engine;
    if (m_enginesPending == 0) m_pass.EnginesCleared();
}

void CacheCleaner::OnPassDone() {
    if (m_stopped) return;
    if (m_peers.finished) m_peers.finished();
    ShowNoticeBox({"清除缓存成功", "清除提示", MbButtons::kOk});
}

void CacheCleaner::Stop() {
    m_stopped = true;
    m_pass.Stop();
}

}  // namespace zelvane
