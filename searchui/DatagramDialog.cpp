#include "searchui/DatagramDialog.h"

#include "core/DatagramOutcome.h"
#include "core/FeedEscapes.h"
#include "searchui/FindRequest.h"
#include "widgets/FeedText.h"
#include "widgets/Handler.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

namespace searchui {

namespace {

QString Heading(const search::RecordedDatagram& datagram)
{
    const QString time =
        datagram.utcMicros ? LocalDateTimeText(*datagram.utcMicros) : QObject::tr("(no time)");
    return QObject::tr("%1  %2  line %3")
        .arg(time, QString::fromStdString(datagram.sender))
        .arg(datagram.line);
}

// Each line of a multi-line text indented under its label.
QString Indented(const QString& text)
{
    QString indented = QStringLiteral("    ") + text;
    indented.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    indented.replace(u'\r', u'\n');
    indented.replace(QStringLiteral("\n"), QStringLiteral("\n    "));
    return indented;
}

} // namespace

QString DescribeNeighbourhood(const QString& path, const search::Neighbourhood& neighbourhood)
{
    if (!neighbourhood.chosen)
        return QObject::tr("%1 no longer holds this datagram.").arg(path);
    QString text = QObject::tr("File: %1\n").arg(path);
    for (std::size_t i = 0; i < neighbourhood.datagrams.size(); ++i) {
        const search::RecordedDatagram& datagram = neighbourhood.datagrams[i];
        const bool chosen = i == *neighbourhood.chosen;
        text += u'\n';
        text += (chosen ? QStringLiteral("\u25B6 ") : QStringLiteral("  ")) + Heading(datagram) + u'\n';
        text += Indented(QString::fromLatin1(core::EncodeEscapes(datagram.bytes))) + u'\n';
        if (!chosen)
            continue;
        const core::DatagramOutcome outcome = core::HandleDatagram(datagram.bytes, {});
        if (outcome.logEntry)
            text += QObject::tr("  Log entry:\n") + Indented(widgets::ForMultiLineView(*outcome.logEntry)) +
                    u'\n';
        if (!outcome.bulletin.empty())
            text +=
                QObject::tr("  Bulletin:\n") + Indented(widgets::ForMultiLineView(outcome.bulletin)) + u'\n';
    }
    return text;
}

DatagramDialog::DatagramDialog(const QString& path, const search::Neighbourhood& neighbourhood,
                               QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Datagram"));
    setObjectName(QStringLiteral("datagramDialog"));
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("datagramText"));
    text_->setAccessibleName(tr("Datagram and its neighbours"));
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const QString text = DescribeNeighbourhood(path, neighbourhood);
    text_->setPlainText(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    widgets::ConnectHandler(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addWidget(buttons);
    resize(900, 520);
    // The chosen datagram in view.
    const int line = int(text.left(text.indexOf(QChar(0x25B6))).count(u'\n'));
    text_->setTextCursor(QTextCursor(text_->document()->findBlockByNumber(line)));
    text_->centerCursor();
}

QString DatagramDialog::Text() const
{
    return text_->toPlainText();
}

} // namespace searchui
