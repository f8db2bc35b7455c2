#include "app/RecorderOffer.h"

#include "app/Settings.h"
#include "widgets/Handler.h"

#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include <algorithm>

namespace app {

namespace {

std::optional<recording::RecorderInfo> RecorderOnPort(const std::string& folder, std::uint16_t port)
{
    const std::vector<recording::RecorderInfo> live = recording::LiveRecorders(folder);
    const auto holder = std::find_if(
        live.begin(), live.end(), [port](const recording::RecorderInfo& info) { return info.port == port; });
    if (holder == live.end())
        return std::nullopt;
    return *holder;
}

QString Where(const std::string& bind)
{
    if (bind.empty() || bind == "0.0.0.0")
        return QMessageBox::tr("every IPv4 address");
    if (bind == "::")
        return QMessageBox::tr("every IPv6 address");
    return QString::fromStdString(bind);
}

} // namespace

RecorderOffer::RecorderOffer(QWidget* window) : QObject(window), window_(window)
{
    setObjectName(QStringLiteral("recorderOffer"));
}

RecorderOffer::~RecorderOffer()
{
    if (question_.joinable())
        question_.join();
}

void RecorderOffer::Ask(std::uint16_t port)
{
    if (asking_)
        return;
    if (question_.joinable())
        question_.join();
    asking_ = true;
    Lookup lookup = lookup_;
    if (!lookup)
        lookup = [folder = RecordingFolder().toStdString()](std::uint16_t asked) {
            return RecorderOnPort(folder, asked);
        };
    question_ = std::thread([this, lookup = std::move(lookup), port] {
        const std::optional<recording::RecorderInfo> holder = lookup(port);
        QMetaObject::invokeMethod(
            this, [this, holder] { Offer(holder); }, Qt::QueuedConnection);
    });
}

void RecorderOffer::Offer(const std::optional<recording::RecorderInfo>& holder)
{
    asking_ = false;
    emit answered(holder.has_value());
    if (!holder)
        return;
    auto* box =
        new QMessageBox(QMessageBox::Question, QMessageBox::tr("Port in Use"),
                        QMessageBox::tr("A recorder (process %1) holds port %2 on %3 and records what "
                                        "comes into the recordings' folder.\n\nFollow what it records "
                                        "here?")
                            .arg(holder->pid)
                            .arg(holder->port)
                            .arg(Where(holder->bind)),
                        QMessageBox::NoButton, window_);
    box->setObjectName(QStringLiteral("followOffer"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* follow = box->addButton(QMessageBox::tr("&Follow"), QMessageBox::AcceptRole);
    follow->setObjectName(QStringLiteral("follow"));
    box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(follow);
    widgets::ConnectHandler(follow, &QPushButton::clicked, this, &RecorderOffer::followChosen, window_);
    box->open();
}

} // namespace app
