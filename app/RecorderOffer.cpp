#include "app/RecorderOffer.h"

#include <QMessageBox>
#include <QPushButton>

namespace app {

RecorderLookup LiveRecorderLookup()
{
    return [](std::uint16_t) -> std::optional<RecorderOnPort> { return std::nullopt; };
}

QMessageBox* MakeFollowOffer(const RecorderOnPort& holder, QWidget* parent)
{
    const QString where = holder.bind.empty()
                              ? QMessageBox::tr("on every address")
                              : QMessageBox::tr("on %1").arg(QString::fromStdString(holder.bind));
    auto* box = new QMessageBox(
        QMessageBox::Question, QMessageBox::tr("Port in Use"),
        QMessageBox::tr(
            "A recorder (process %1) holds port %2 %3 and records what comes into the recordings' "
            "folder.\n\nFollow what it records here?")
            .arg(holder.pid)
            .arg(holder.port)
            .arg(where),
        QMessageBox::NoButton, parent);
    box->setObjectName(QStringLiteral("followOffer"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* follow = box->addButton(QMessageBox::tr("&Follow"), QMessageBox::AcceptRole);
    follow->setObjectName(QStringLiteral("follow"));
    box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(follow);
    return box;
}

} // namespace app
