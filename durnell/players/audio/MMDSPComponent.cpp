/*
 * Links audio components into a chain, hands the wave format down it, carries buffers along it and
 * lets component threads run calls on the main thread. Setting either end of a link writes both
 * components, after the listed components have been told to drop the link being replaced. A format
 * set on one component is copied there and passed to its output, and so on down the chain. Buffers
 * are pulled by calls that climb to the head and are treated on the way back. Synchronised calls
 * wait in one queue, which CheckSynchronize empties.
 */
#include "durnell/players/audio/MMDSPComponent.h"

#include "durnell/players/audio/pcmRoutines.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace audio {

namespace {

// ---- the list of components. Created with the first component, freed with the last. Only the
// main thread links and creates in a running engine; the lock keeps tests that build chains on
// several threads sound. It is never taken on the pull road.
std::recursive_mutex& dspListLock() {
    // Recursive, because GlobalDeconnectNotification calls the components with the lock held and
    // an override may take it again on the same thread.
    static std::recursive_mutex m;
    return m;
}
std::vector<TMMDSPComponent*>* dspList = nullptr;

// ---- component threads and calls waiting for the main thread.
std::mutex& threadListLock() {
    static std::mutex m;
    return m;
}
std::vector<TMMDSPThread*>* threadList = nullptr;

// A call waiting for the main thread. It lives on the stack of the thread inside Synchronize, so
// it must not be touched once done is set and the queue's lock is released.
struct PendingCall {
    const std::function<void()>* method;
    bool done = false;
};

struct SyncQueue {
    std::mutex lock;
    // Signals both a new call and a finished one, so waiters test their own condition and
    // notifiers wake everyone.
    std::condition_variable changed;
    std::deque<PendingCall*> calls;
    std::function<void()> wakeup;
};
SyncQueue& syncQueue() {
    static SyncQueue q;
    return q;
}

std::atomic<std::thread::id>& mainThreadSlot() {
    static std::atomic<std::thread::id> id{std::this_thread::get_id()};
    return id;
}
// Touches the slot at load time, so that the loading thread is the main thread.
[[maybe_unused]] const bool mainThreadRecorded = (mainThreadSlot().load(), true);

} // namespace

// ---- list

TMMDSPComponent::TMMDSPComponent() {
    std::lock_guard g(dspListLock());
    if (!dspList)
        dspList = new std::vector<TMMDSPComponent*>();
    dspList->push_back(this);
}

TMMDSPComponent::~TMMDSPComponent() {
    // On this object, virtual calls made from here reach only the base versions, since the derived
    // part is already gone.
    Unlink();
    std::lock_guard g(dspListLock());
    if (dspList) {
        dspList->erase(std::remove(dspList->begin(), dspList->end(), this), dspList->end());
        if (dspList->empty()) {
            delete dspList;
            dspList = nullptr;
        }
    }
}

void TMMDSPComponent::Unlink() {
    if (!destroying_) {
        // Set first, so that clearing the links passes no format on from here and a second Unlink
        // does nothing.
        destroying_ = true;
        SetInput(nullptr);
        SetOutput(nullptr);
        format_.reset();
    }
}

std::vector<TMMDSPComponent*> DSPListSnapshot() {
    std::lock_guard g(dspListLock());
    return dspList ? *dspList : std::vector<TMMDSPComponent*>{};
}

void GlobalDeconnectNotification(TMMDSPComponent* component, TMMPort port, const std::string& portName) {
    std::lock_guard g(dspListLock());
    // The list and its size are tested again at each step, because a notified component may change
    // the list on this thread.
    for (std::size_t i = 0; dspList && i < dspList->size(); ++i)
        (*dspList)[i]->DeconnectNotification(component, port, portName);
}

// ---- links

bool TMMDSPComponent::CanConnectInput(TMMDSPComponent* x) {
    if (!x || x == this || !(x->PublishesOutput() || x->OutputAllowed))
        return false;
    TMMDSPComponent* out = GetOutput();
    if (!out)
        return true;
    // Walks down to the end of the chain, each component refusing itself. With A feeding B, making
    // B the input of A is refused when the walk reaches B, so no loop can form.
    return out->CanConnectInput(x);
}

bool TMMDSPComponent::CanConnectOutput(TMMDSPComponent* x) {
    if (!x || x == this || !(x->PublishesInput() || x->InputAllowed))
        return false;
    TMMDSPComponent* in = GetInput();
    if (!in)
        return true;
    // The mirror of CanConnectInput: walks up to the head, so a component already upstream is
    // refused as an output.
    return in->CanConnectOutput(x);
}

void TMMDSPComponent::SetInput(TMMDSPComponent* v) {
    if (v == GetInput())
        return;
    // A refused candidate is ignored and the existing link stays as it was.
    if (v && !CanConnectInput(v))
        return;
    Stopped();
    InputChanged = true;
    if (GetInput()) {
        // Must come before our own pointer is cleared: the old input drops its link only while
        // both sides still point at each other.
        GlobalDeconnectNotification(this, poInput, "Input");
        input_.store(nullptr, std::memory_order_release);
        inputPort_.clear();
        // Without an input the old format no longer holds, here or further down.
        ChangePWaveFormat(nullptr);
    }
    if (v) {
        // Frees v from its former output, and must run before v's output pointer is overwritten,
        // for the same two-way test.
        GlobalDeconnectNotification(v, poOutput, "Output");
        input_.store(v, std::memory_order_release);
        // Each side stores the name of the port at the other end, which DeconnectNotification
        // compares with the name it is given.
        inputPort_ = "Output";
        v->output_.store(this, std::memory_order_release);
        v->outputPort_ = "Input";
        v->OutputChanged = true;
        UpdateParams();
    }
}

void TMMDSPComponent::SetOutput(TMMDSPComponent* v) {
    if (v == GetOutput())
        return;
    if (v && !CanConnectOutput(v))
        return;
    Stopped();
    OutputChanged = true;
    if (TMMDSPComponent* old = GetOutput()) {
        GlobalDeconnectNotification(this, poOutput, "Output");
        // Clears the format of the old output, which in turn passes the null on to its own output.
        old->ChangePWaveFormat(nullptr);
        // The notification dropped the old output's link to us; drop ours to it.
        output_.store(nullptr, std::memory_order_release);
        outputPort_.clear();
    }
    if (v) {
        // If v already had an input, that component loses its link to v before v is pointed at us.
        GlobalDeconnectNotification(v, poInput, "Input");
        output_.store(v, std::memory_order_release);
        outputPort_ = "Input";
        v->input_.store(this, std::memory_order_release);
        v->inputPort_ = "Output";
        v->InputChanged = true;
        UpdateParams();
    }
}

void TMMDSPComponent::DeconnectNotification(TMMDSPComponent* component, TMMPort port,
                                            const std::string& portName) {
    if (port == poOutput) {
        // component's output link is being replaced: when it points at us and we point back.
        if (GetInput() == component && inputPort_ == portName && component->GetOutput() == this) {
            input_.store(nullptr, std::memory_order_release);
            inputPort_.clear();
        }
    } else {
        if (GetOutput() == component && outputPort_ == portName && component->GetInput() == this) {
            output_.store(nullptr, std::memory_order_release);
            outputPort_.clear();
        }
    }
}

// ---- format

void TMMDSPComponent::UpdateParams() {
    if (destroying_)
        return;
    // With an input, its format is taken over and SetPWaveFormat passes it on. A head has nothing
    // to take, so it pushes its own format to its output.
    if (TMMDSPComponent* in = GetInput())
        ChangePWaveFormat(in->GetPWaveFormat());
    else if (TMMDSPComponent* out = GetOutput())
        out->ChangePWaveFormat(GetPWaveFormat());
}

void TMMDSPComponent::setFormatCopy(const WAVEFORMATEX* f) {
    if (!f) {
        format_.reset();
        return;
    }
    // The size comes from the format itself, so extra bytes after the basic record are copied too.
    const std::size_t n = waveFormatSize(f);
    auto copy = std::make_unique<std::uint8_t[]>(n);
    std::memcpy(copy.get(), f, n);
    format_ = std::move(copy);
}

void TMMDSPComponent::SetPWaveFormat(const WAVEFORMATEX* f) {
    // Compares addresses, not contents: null over null ends here, while an equal format stored
    // elsewhere is still copied and passed on.
    if (f == GetPWaveFormat())
        return;
    if (IsStarted())
        Stopped();
    setFormatCopy(f);
    if (destroying_)
        return;
    if (TMMDSPComponent* out = GetOutput())
        out->ChangePWaveFormat(GetPWaveFormat());
}

// ---- buffer size

std::uint32_t TMMDSPComponent::GetBufferSize() const {
    // A size set while opened is only kept as the request; the effective size changes at the next
    // Opened after a Closed.
    return IsOpened() ? effectiveSize_.load(std::memory_order_acquire) : requestedSize_;
}

void TMMDSPComponent::SetBufferSize(std::uint32_t bytes) {
    if (bytes == requestedSize_)
        return;
    if (IsStarted())
        Stopped();
    requestedSize_ = bytes;
}

// ---- state

void TMMDSPComponent::Opened() {
    if (IsOpened())
        return;
    std::uint32_t size = requestedSize_;
    // Rounds down to whole frames: 2048 bytes with 6-byte frames gives 2046. A request of 3 bytes
    // with 4-byte frames rounds to 0 and is raised to one frame, 4.
    if (const WAVEFORMATEX* f = GetPWaveFormat(); f && f->nBlockAlign > 0)
        size = std::max<std::uint32_t>(requestedSize_ - requestedSize_ % f->nBlockAlign, f->nBlockAlign);
    effectiveSize_.store(size, std::memory_order_release);
    opened_.store(true, std::memory_order_release);
    started_.store(false, std::memory_order_release);
    paused_.store(false, std::memory_order_release);
}

void TMMDSPComponent::Closed() {
    opened_.store(false, std::memory_order_release);
}

void TMMDSPComponent::Started() {
    if (IsOpened() && !IsStarted())
        started_.store(true, std::memory_order_release);
}

void TMMDSPComponent::Paused() {
    paused_.store(true, std::memory_order_release);
}

void TMMDSPComponent::Restarted() {
    paused_.store(false, std::memory_order_release);
}

void TMMDSPComponent::Stopped() {
    if (IsStarted()) {
        started_.store(false, std::memory_order_release);
        paused_.store(false, std::memory_order_release);
    }
}

// ---- buffers

void TMMDSPComponent::BufferLoad(TMMWaveHdr& header, bool& more) {
    if (OnBufferLoad)
        OnBufferLoad(this, header, more);
    // The input fills the buffer before OnBufferFilled runs here, so handlers fire from the head
    // towards the device.
    if (TMMDSPComponent* in = GetInput())
        in->BufferLoad(header, more);
    if (OnBufferFilled && header.dwBytesRecorded > 0)
        OnBufferFilled(this, header);
}

void TMMDSPComponent::BufferReady(TMMWaveHdr& header) {
    if (OnBufferReady)
        OnBufferReady(this, header);
    if (TMMDSPComponent* out = GetOutput())
        out->BufferReady(header);
}

void TMMDSPComponent::FillSilence(TMMWaveHdr& header) {
    const WAVEFORMATEX* f = GetPWaveFormat();
    if (!f)
        return;
    pcmFillSilence(f, header.lpData, static_cast<std::int32_t>(header.dwBufferLength));
    header.dwBytesRecorded = header.dwBufferLength;
}

// ---- main thread and component threads

std::thread::id MainThreadID() {
    return mainThreadSlot().load();
}
void SetMainThreadID(std::thread::id id) {
    mainThreadSlot().store(id);
}

void SetSynchronizeWakeup(std::function<void()> wakeup) {
    std::lock_guard g(syncQueue().lock);
    syncQueue().wakeup = std::move(wakeup);
}

bool CheckSynchronize(int timeoutMs) {
    SyncQueue& q = syncQueue();
    std::unique_lock g(q.lock);
    if (q.calls.empty() && timeoutMs > 0)
        q.changed.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return !q.calls.empty(); });
    bool ran = false;
    while (!q.calls.empty()) {
        PendingCall* call = q.calls.front();
        q.calls.pop_front();
        // Released during the call, so that other threads can queue more and the method itself may
        // use the queue; the loop then runs those calls too.
        g.unlock();
        try {
            (*call->method)();
        } catch (...) {
            // A synchronised call reports its own failures; nothing crosses back.
        }
        g.lock();
        call->done = true;
        ran = true;
        q.changed.notify_all();
    }
    return ran;
}

TMMDSPThread::TMMDSPThread(TMMDSPComponent* owner) : owner_(owner) {
    std::lock_guard g(threadListLock());
    if (!threadList)
        threadList = new std::vector<TMMDSPThread*>();
    threadList->push_back(this);
}

TMMDSPThread::~TMMDSPThread() {
    Terminate();
    // Joined before the list lock is taken, because the thread may need that lock in
    // GlobalSynchronize to finish.
    WaitFor();
    std::lock_guard g(threadListLock());
    if (threadList) {
        threadList->erase(std::remove(threadList->begin(), threadList->end(), this), threadList->end());
        if (threadList->empty()) {
            delete threadList;
            threadList = nullptr;
        }
    }
}

void TMMDSPThread::Resume() {
    if (thread_.joinable())
        return;
    // Set before the thread starts, so that a WaitFor right after Resume already sees it running
    // and serves its calls.
    running_.store(true, std::memory_order_release);
    thread_ = std::thread([this] {
        id_.store(std::this_thread::get_id());
        try {
            Execute();
        } catch (...) {
            // Execute handles its own failures; this is the last guard of the thread.
        }
        // A finished thread's id may be handed to a new thread: forget it.
        id_.store(std::thread::id{});
        running_.store(false, std::memory_order_release);
    });
}

void TMMDSPThread::WaitFor() {
    if (!thread_.joinable() || std::this_thread::get_id() == thread_.get_id())
        return;
    // A plain join on the main thread would deadlock with a thread blocked in Synchronize, so
    // queued calls are run until Execute has ended.
    if (IsMainThread())
        while (running_.load(std::memory_order_acquire))
            CheckSynchronize(1);
    thread_.join();
}

void TMMDSPThread::Synchronize(const std::function<void()>& method) {
    if (IsMainThread()) {
        method();
        return;
    }
    SyncQueue& q = syncQueue();
    PendingCall call{&method};
    std::function<void()> wakeup;
    {
        std::lock_guard g(q.lock);
        q.calls.push_back(&call);
        // Copied under the lock and called outside it, so the wake-up may use the queue itself.
        wakeup = q.wakeup;
    }
    q.changed.notify_all();
    if (wakeup)
        wakeup();
    std::unique_lock g(q.lock);
    // Blocks until the main thread has run the call, which keeps both call and method alive for as
    // long as the queue points at them.
    q.changed.wait(g, [&] { return call.done; });
}

void GlobalSynchronize(const std::function<void()>& method) {
    if (!IsMainThread()) {
        TMMDSPThread* mine = nullptr;
        {
            std::lock_guard g(threadListLock());
            if (threadList)
                for (TMMDSPThread* t : *threadList)
                    if (t->ThreadID() == std::this_thread::get_id()) {
                        mine = t;
                        break;
                    }
        }
        // The list lock is released by now; held during the wait, it would block a main thread
        // that creates or destroys a component thread.
        if (mine) {
            mine->Synchronize(method);
            return;
        }
    }
    method();
}

} // namespace audio
