// Preloaded into the tests under ThreadSanitizer, which is built only for them (see tests/CMakeLists.txt).
// Qt comes from Debian, not built with the sanitizer: TSan sees none of Qt's own locks, since QMutex and
// QSemaphore wait on futexes, and of Qt's stacks only the one frame that calls malloc, memcpy or the like.
// Where Qt hands memory from one thread to another, TSan would report Qt's own handoff with frames that no
// suppression can name without also naming the project's (the caller of a Qt container's realloc, the slot
// object of a member-function slot). Each function here stands in for the one of Qt's or GLib's that it
// names and calls it: it tells TSan what Qt orders there, or keeps Qt's own work off the threads TSan
// watches. tests/tsan.supp then needs no entry that could hide a race of the project's.
#include <QEvent>
#include <QObject>
#include <QThread>
#include <QThreadPool>
#include <QWidget>

#include <cstdlib>

#include <dlfcn.h>

extern "C" {
void __tsan_acquire(void* address);
void __tsan_release(void* address);
void __tsan_ignore_thread_begin();
void __tsan_ignore_thread_end();
}

namespace {

// The library's own definition of what is replaced here.
template <typename Function> Function Original(const char* symbol)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, symbol));
}

// A queued call's receiving thread takes the events posted to it under its queue's QMutex; the queue's
// thread object stands for that lock.
void* QueueOf(const QObject* object)
{
    return object->thread();
}

bool PlaceCall(QObject* object, QEvent* event, bool (*deliver)(QObject*, QEvent*))
{
    if (event->type() != QEvent::MetaCall)
        return deliver(object, event);
    __tsan_acquire(QueueOf(object));
    const bool done = deliver(object, event);
    // A blocking caller waits for this on a QSemaphore.
    __tsan_release(QueueOf(object));
    return done;
}

// TSan wants a thread's ignores ended before the thread ends; this goes with the thread's other variables.
struct IgnoredUntilExit {
    ~IgnoredUntilExit() { __tsan_ignore_thread_end(); }
};

// The programs the tests start are not built with the sanitizer and have no Qt to tell about.
__attribute__((constructor)) void ForgetPreload()
{
    ::unsetenv("LD_PRELOAD");
}

} // namespace

// Qt Gui splits large fills, conversions and scalings of an image over this pool and waits for the parts
// on a QSemaphore; without a pool, as while the application shuts down, it does them on the painting
// thread, where TSan follows them. Only Qt Gui asks for the pool (nm -D); the project starts no pooled work.
QThreadPool* QThreadPool::globalInstance()
{
    return nullptr;
}

// A call queued to another thread (how the project's threads tell the window): what the caller did before is
// ordered before the call runs there, as Qt orders it. The posting itself is Qt's and goes unchecked: the
// event, the receiving thread's queue, which that thread also fills and empties, and the slot object's last
// reference, with the captures it frees, when the receiver has let go first.
bool QMetaObject::invokeMethodImpl(QObject* object, QtPrivate::QSlotObjectBase* slot, Qt::ConnectionType type,
                                   void* ret)
{
    using Invoke = bool (*)(QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, void*);
    static const auto invoke = Original<Invoke>(
        "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    const bool elsewhere = object && object->thread() != QThread::currentThread();
    const bool queued = type == Qt::QueuedConnection || type == Qt::BlockingQueuedConnection ||
                        (type == Qt::AutoConnection && elsewhere);
    if (!queued || !object)
        return invoke(object, slot, type, ret);
    __tsan_release(QueueOf(object));
    __tsan_ignore_thread_begin();
    const bool posted = invoke(object, slot, type, ret);
    __tsan_ignore_thread_end();
    if (type == Qt::BlockingQueuedConnection)
        __tsan_acquire(QueueOf(object));
    return posted;
}

// Where a queued call runs: every QObject and QWidget whose class does not handle events itself, the
// project's and those of Qt's libraries other than the one defining them.
bool QObject::event(QEvent* event)
{
    using Event = bool (*)(QObject*, QEvent*);
    static const auto original = Original<Event>("_ZN7QObject5eventEP6QEvent");
    return PlaceCall(this, event, original);
}

bool QWidget::event(QEvent* event)
{
    using Event = bool (*)(QObject*, QEvent*);
    static const auto original = Original<Event>("_ZN7QWidget5eventEP6QEvent");
    return PlaceCall(this, event, original);
}

// Qt D-Bus's connection thread, started when the window opens the session bus, runs only Qt's code and
// hands its work to the other threads under Qt's own locks; the project runs nothing on it. Its event loop's
// context is the first thing it makes, before it reaches any of Qt's functions above.
extern "C" void* g_main_context_new()
{
    using New = void* (*)();
    static const auto original = Original<New>("g_main_context_new");
    if (qstrcmp(QThread::currentThread()->metaObject()->className(), "QDBusConnectionManager") == 0) {
        __tsan_ignore_thread_begin();
        [[maybe_unused]] thread_local const IgnoredUntilExit ignored;
    }
    void* context = original();
    // Qt makes a thread's event loop known to the others with a release once it is made, and another thread
    // wakes it only once it knows it; TSan records the making of its wakeup descriptor even where it ignores.
    __tsan_release(context);
    return context;
}

extern "C" void g_main_context_wakeup(void* context)
{
    using Wakeup = void (*)(void*);
    static const auto original = Original<Wakeup>("g_main_context_wakeup");
    __tsan_acquire(context);
    original(context);
}
