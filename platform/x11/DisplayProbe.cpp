#include "platform/x11/DisplayProbe.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>

#include <xcb/xcb.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace x11 {

namespace {

bool X11Answers(const QByteArray& display)
{
    if (display.isEmpty())
        return false;
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

// As libwayland-client finds the compositor: a socket named by WAYLAND_DISPLAY, in XDG_RUNTIME_DIR unless
// the name is a path.
bool WaylandAnswers(const QByteArray& display)
{
    if (display.isEmpty())
        return false;
    const QByteArray path = display.startsWith('/') ? display : qgetenv("XDG_RUNTIME_DIR") + '/' + display;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (!path.startsWith('/') || std::size_t(path.size()) >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool answers = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return answers;
}

bool PlatformPluginInstalled(const QString& file)
{
    QStringList folders = QString::fromLocal8Bit(qgetenv("QT_PLUGIN_PATH")).split(u':', Qt::SkipEmptyParts);
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath);
    for (const QString& folder : folders) {
        if (QFileInfo::exists(folder + QStringLiteral("/platforms/") + file))
            return true;
    }
    return false;
}

} // namespace

DisplayOffer ProbeDisplays()
{
    DisplayOffer offer;
    offer.x11Name = QString::fromLocal8Bit(qgetenv("DISPLAY"));
    offer.waylandName = QString::fromLocal8Bit(qgetenv("WAYLAND_DISPLAY"));
    offer.x11 = X11Answers(qgetenv("DISPLAY"));
    offer.wayland = WaylandAnswers(qgetenv("WAYLAND_DISPLAY"));
    offer.xcbPlugin = PlatformPluginInstalled(QStringLiteral("libqxcb.so"));
    offer.waylandPlugin = PlatformPluginInstalled(QStringLiteral("libqwayland-generic.so"));
    return offer;
}

} // namespace x11
