#include "ui/player/libmpv.h"

#include <dlfcn.h>

#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

#include <QCoreApplication>
#include <QObject>

namespace kelvaro::ui {

namespace {

// The library of the client API these headers declare.
static_assert(MPV_CLIENT_API_VERSION >> 16 == 2);
constexpr const char* kLibrary = "libmpv.so.2";

std::optional<LibMpv> load()
{
    void* const handle = dlopen(kLibrary, RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "kelvaro: %s, streams cannot be played\n", dlerror());
        return std::nullopt;
    }
    LibMpv library;
    bool complete = true;
#define KELVARO_LIBMPV_RESOLVE(name)                                                  \
    library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, #name)); \
    complete = complete && library.name != nullptr;
    KELVARO_LIBMPV_FUNCTIONS(KELVARO_LIBMPV_RESOLVE)
#undef KELVARO_LIBMPV_RESOLVE
    if (!complete) {
        std::fprintf(stderr, "kelvaro: %s lacks functions the program needs, streams cannot be played\n", kLibrary);
        dlclose(handle);
        return std::nullopt;
    }
    // Never unloaded: players and their shutdown threads use it to the end of the run.
    return library;
}

// Emits finished() on the GUI thread once the background load has ended.
class Loading : public QObject {
    Q_OBJECT

signals:
    void finished();
};

struct State {
    std::once_flag started;
    std::mutex mutex;
    bool finished = false;  // guarded by mutex
    std::optional<LibMpv> library;  // set before finished, read-only after
    Loading* loading = nullptr;  // made by the first call, on the GUI thread; never deleted
};

// Called on the GUI thread only.
State& state()
{
    static State* const s = [] {
        auto* made = new State;
        made->loading = new Loading;
        return made;
    }();
    return *s;
}

// Calls `loaded` once the load that has been started, or is yet to be, has ended.
void after_load(State& s, QObject* context, std::function<void(const LibMpv*)> loaded)
{
    {
        const std::lock_guard lock(s.mutex);
        if (!s.finished) {
            QObject::connect(
                s.loading, &Loading::finished, context,
                [&s, loaded = std::move(loaded)] { loaded(s.library ? &*s.library : nullptr); },
                Qt::SingleShotConnection);
            return;
        }
    }
    loaded(s.library ? &*s.library : nullptr);
}

}  // namespace

void load_libmpv_in_background()
{
    State& s = state();
    std::call_once(s.started, [&s] {
        std::thread([&s] {
            std::optional<LibMpv> library = load();
            {
                const std::lock_guard lock(s.mutex);
                s.library = std::move(library);
                s.finished = true;
            }
            // The program may be ending already: then nobody waits.
            if (QCoreApplication::instance())
                QMetaObject::invokeMethod(s.loading, &Loading::finished, Qt::QueuedConnection);
        }).detach();
    });
}

void when_libmpv_loaded(QObject* context, std::function<void(const LibMpv*)> loaded)
{
    load_libmpv_in_background();
    after_load(state(), context, std::move(loaded));
}

void once_libmpv_loaded(QObject* context, std::function<void(const LibMpv*)> loaded)
{
    after_load(state(), context, std::move(loaded));
}

}  // namespace kelvaro::ui

#include "libmpv.moc"
