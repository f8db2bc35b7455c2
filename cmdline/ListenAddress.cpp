#include "cmdline/ListenAddress.h"

#include <QCoreApplication>

namespace cmdline {

QString ListenAddressProblem(const QString& bind, const QStringList& groups)
{
    std::optional<net::Family> family;
    if (!bind.isEmpty()) {
        const std::optional<net::Address> address = net::ParseAddress(bind.toStdString());
        if (!address)
            return QStringLiteral("'%1' is no IPv4 or IPv6 address").arg(bind);
        family = address->family;
    }
    for (const QString& text : groups) {
        std::string error;
        const std::optional<net::Group> group = net::ParseGroup(text.toStdString(), error);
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

std::optional<net::Address> BindAddress(const QString& bind)
{
    if (bind.isEmpty())
        return std::nullopt;
    return net::ParseAddress(bind.toStdString());
}

std::vector<net::Group> Groups(const QStringList& groups)
{
    std::vector<net::Group> parsed;
    for (const QString& text : groups) {
        std::string error;
        if (const std::optional<net::Group> group = net::ParseGroup(text.toStdString(), error))
            parsed.push_back(*group);
    }
    return parsed;
}

} // namespace cmdline
