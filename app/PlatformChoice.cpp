#include "app/PlatformChoice.h"

#include <QStringList>

namespace app {

namespace {

// One way to a window: a display and the Qt plugin that draws on it.
struct Path {
    QString platform;
    QString display; ///< the display's name; empty when its variable is unset
    QString variable;
    bool answers;
    bool plugin;
    QString pluginName;
    QString package;

    bool Usable() const { return answers && plugin; }

    QString DisplayText() const
    {
        return QStringLiteral("the %1 display '%2'").arg(platform == u"xcb" ? u"X" : u"Wayland", display);
    }

    /// Why this path cannot show the window; empty when it can.
    QString Problem() const
    {
        if (display.isEmpty())
            return QStringLiteral("%1 is not set").arg(variable);
        if (!answers)
            return QStringLiteral("%1 does not answer").arg(DisplayText());
        if (!plugin)
            return QStringLiteral("%1 needs %2: install the package %3")
                .arg(DisplayText(), pluginName, package);
        return {};
    }
};

} // namespace

PlatformChoice ChoosePlatform(const QString& forced, const std::optional<QString>& requested,
                              const DisplayOffer& offer)
{
    const Path x11{QStringLiteral("xcb"),
                   offer.x11Name,
                   QStringLiteral("DISPLAY"),
                   offer.x11,
                   offer.xcbPlugin,
                   QStringLiteral("Qt's X11 platform"),
                   QStringLiteral("qt6-qpa-plugins")};
    const Path wayland{QStringLiteral("wayland"),
                       offer.waylandName,
                       QStringLiteral("WAYLAND_DISPLAY"),
                       offer.wayland,
                       offer.waylandPlugin,
                       QStringLiteral("Qt's Wayland platform"),
                       QStringLiteral("qt6-wayland")};
    auto named = [&](const QString& name) -> const Path* {
        if (name == x11.platform)
            return &x11;
        return name == wayland.platform ? &wayland : nullptr;
    };

    if (!forced.isEmpty()) {
        // Another platform, or a list that Qt tries in turn, is Qt's business.
        const Path* path = named(forced);
        if (!path || path->Usable())
            return {};
        return {QString(), QStringLiteral("QT_QPA_PLATFORM=%1: %2").arg(forced, path->Problem())};
    }
    if (requested) {
        const Path* path = named(*requested);
        if (!path)
            return {QString(), QStringLiteral("there is no platform '%1'").arg(*requested)};
        if (!path->Usable())
            return {QString(), QStringLiteral("--platform %1: %2").arg(*requested, path->Problem())};
        return {path->platform, QString()};
    }

    for (const Path* path : {&x11, &wayland}) {
        if (path->Usable())
            return {path->platform, QString()};
    }
    // A display that answers but lacks its plugin is the one to name: a package brings the plugin.
    for (const Path* path : {&wayland, &x11}) {
        if (path->answers)
            return {QString(), path->Problem()};
    }
    if (x11.display.isEmpty() && wayland.display.isEmpty())
        return {QString(), QStringLiteral("no display to show the window on: neither DISPLAY nor "
                                          "WAYLAND_DISPLAY is set")};
    QStringList silent;
    for (const Path* path : {&x11, &wayland}) {
        if (!path->display.isEmpty())
            silent << path->DisplayText();
    }
    return {QString(), QStringLiteral("no display to show the window on: %1 %2")
                           .arg(silent.join(QStringLiteral(" and ")), silent.size() == 1
                                                                          ? QStringLiteral("does not answer")
                                                                          : QStringLiteral("do not answer"))};
}

} // namespace app
