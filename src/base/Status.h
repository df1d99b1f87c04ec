// How core operations talk to whoever runs them: a status text, a busy
// (wait-cursor) state, a progress window and a chance for the user
// interface to breathe. The main window implements StatusSink; tests pass a
// recorder; the command-line tool stays silent.
#pragma once

#include <string>
#include <string_view>

namespace quarvane {

class StatusSink {
public:
    virtual ~StatusSink() = default;
    // The status-bar text; an empty text clears it.
    virtual void setStatus(std::string_view /*text*/) {}
    // Wait cursor on or off. Calls nest: every true is followed by a false.
    virtual void setBusy(bool /*busy*/) {}
    // A progress window with the given caption ("Compressing..."), 0–100.
    virtual void beginProgress(std::string_view /*caption*/) {}
    virtual void setProgress(int /*percent*/) {}
    virtual void endProgress() {}
    // Lets pending user input run. May throw Cancelled when the user
    // pressed a Cancel button.
    virtual void breathe() {}
};

// A sink that ignores everything.
StatusSink& silentStatus();

// Shows a status text and the wait cursor for a scope; clears both when the
// scope ends, also when it ends by an exception.
class StatusScope {
public:
    StatusScope(StatusSink& sink, std::string_view text) : mSink(sink)
    {
        mSink.setStatus(text);
        mSink.setBusy(true);
    }
    ~StatusScope()
    {
        mSink.setStatus({});
        mSink.setBusy(false);
    }
    StatusScope(const StatusScope&) = delete;
    StatusScope& operator=(const StatusScope&) = delete;

private:
    StatusSink& mSink;
};

// A progress window for a scope.
class ProgressScope {
public:
    ProgressScope(StatusSink& sink, std::string_view caption) : mSink(sink) { mSink.beginProgress(caption); }
    ~ProgressScope() { mSink.endProgress(); }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

private:
    StatusSink& mSink;
};

} // namespace quarvane
