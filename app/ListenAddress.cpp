#include "app/ListenAddress.h"

#include <QCoreApplication>

namespace app {

QString ListenAddressProblem(const QString& bind, const QStringList& groups)
{
    std::optional<udp::Family> family;
    if (!bind.isEmpty()) {
        const std::optional<udp::Address> address = udp::ParseAddress(bind.toStdString());
        if (!address)
            return QStringLiteral("'%1' is no IPv4 or IPv6 address").arg(bind);
        family = address->family;
    }
    for (const QString& text : groups) {
        std::string error;
        const std::optional<udp::Group> group = udp::ParseGroup(text.toStdString(), error);
        if (!group)
            return QString::fromStdString(error);
        // One socket hears one family.
        if (family && *family != group->address.family)
            return QStringLiteral("the group %1 is not of the same IP version as the address listened on")
                .arg(text);
        family = group->address.family;
    }
    return {};
}

std::optional<udp::Address> BindAddress(const QString& bind)
{
    if (bind.isEmpty())
        return std::nullopt;
    return udp::ParseAddress(bind.toStdString());
}

std::vector<udp::Group> Groups(const QStringList& groups)
{
    std::vector<udp::Group> parsed;
    for (const QString& text : groups) {
        std::string error;
        if (const std::optional<udp::Group> group = udp::ParseGroup(text.toStdString(), error))
            parsed.push_back(*group);
    }
    return parsed;
}

} // namespace app
