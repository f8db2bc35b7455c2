#include "searchui/DatagramDialog.h"

#include "feed/DatagramOutcome.h"
#include "feed/FeedEscapes.h"
#include "searchui/FindRequest.h"
#include "widgets/FeedText.h"
#include "widgets/Handler.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

#include <cerrno>
#include <exception>
#include <system_error>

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
    // The first line gets its indent here, the later ones from the last replace. "\r\n" becomes
    // one break first; were '\r' replaced before it, the pair would give two.
    QString indented = QStringLiteral("    ") + text;
    indented.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    indented.replace(u'\r', u'\n');
    indented.replace(QStringLiteral("\n"), QStringLiteral("\n    "));
    return indented;
}

} // namespace

QString DescribeNeighbourhood(const QString& path, const search::Neighbourhood& neighbourhood)
{
    if (neighbourhood.error == ENOENT)
        return QObject::tr("%1 is gone: it was removed after the search.").arg(path);
    if (neighbourhood.error != 0)
        return QObject::tr("%1 could not be read: %2.")
            .arg(path, QString::fromStdString(std::generic_category().message(neighbourhood.error)));
    if (!neighbourhood.chosen)
        return QObject::tr("%1 no longer holds this datagram.").arg(path);
    QString text = QObject::tr("File: %1\n").arg(path);
    for (std::size_t i = 0; i < neighbourhood.datagrams.size(); ++i) {
        const search::RecordedDatagram& datagram = neighbourhood.datagrams[i];
        const bool chosen = i == *neighbourhood.chosen;
        text += u'\n';
        text += (chosen ? QStringLiteral("\u25B6 ") : QStringLiteral("  ")) + Heading(datagram) + u'\n';
        text += Indented(QString::fromLatin1(feed::EncodeEscapes(datagram.bytes))) + u'\n';
        if (!chosen)
            continue;
        const feed::DatagramOutcome outcome = feed::HandleDatagram(datagram.bytes, {});
        if (outcome.logEntry)
            text += QObject::tr("  Log entry:\n") + Indented(widgets::ForMultiLineView(*outcome.logEntry)) +
                    u'\n';
        if (!outcome.bulletin.empty())
            text +=
                QObject::tr("  Bulletin:\n") + Indented(widgets::ForMultiLineView(outcome.bulletin)) + u'\n';
    }
    return text;
}

DatagramDialog::DatagramDialog(const QString& path, Reader read, QWidget* parent)
    : QDialog(parent), path_(path)
{
    setWindowTitle(tr("Datagram"));
    setObjectName(QStringLiteral("datagramDialog"));
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("datagramText"));
    text_->setAccessibleName(tr("Datagram and its neighbours"));
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text_->setPlainText(tr("Reading %1...").arg(path_));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    widgets::ConnectHandler(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addWidget(buttons);
    resize(900, 520);
    // Started last: the thread tells a dialog that stands whole.
    reader_ = std::thread([this, read = std::move(read)] {
        std::optional<search::Neighbourhood> neighbourhood;
        std::string failure;
        try {
            neighbourhood = read();
        } catch (const std::exception& error) {
            failure = error.what();
        }
        {
            const std::lock_guard lock(mutex_);
            read_ = std::move(neighbourhood);
            failure_ = std::move(failure);
        }
        QMetaObject::invokeMethod(this, &DatagramDialog::Fill, Qt::QueuedConnection);
    });
}

DatagramDialog::~DatagramDialog()
{
    // A call to Fill it has posted goes with the dialog.
    reader_.join();
}

void DatagramDialog::Fill()
{
    std::optional<search::Neighbourhood> neighbourhood;
    std::string failure;
    {
        const std::lock_guard lock(mutex_);
        neighbourhood = std::move(read_);
        failure = std::move(failure_);
    }
    reading_ = false;
    const QString text = neighbourhood
                             ? DescribeNeighbourhood(path_, *neighbourhood)
                             : tr("%1 could not be read: %2.").arg(path_, QString::fromStdString(failure));
    text_->setPlainText(text);
    // The chosen datagram in view.
    const int line = int(text.left(text.indexOf(QChar(0x25B6))).count(u'\n'));
    text_->setTextCursor(QTextCursor(text_->document()->findBlockByNumber(line)));
    text_->centerCursor();
    emit filled();
}

QString DatagramDialog::Text() const
{
    return text_->toPlainText();
}

} // namespace searchui
