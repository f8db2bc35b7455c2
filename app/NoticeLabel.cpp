#include "app/NoticeLabel.h"

#include "widgets/Handler.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTime>
#include <QVBoxLayout>

namespace app {

namespace {

// Enough for the start of any notice, and room left in the status bar for its message and the counters.
constexpr int kWidestInCharacters = 45;
constexpr int kNarrowestInCharacters = 12;
constexpr qsizetype kRecentNotices = 50;

} // namespace

NoticeLabel::NoticeLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    setAccessibleDescription(tr("Notice; click for the recent notices"));
}

void NoticeLabel::Show(const QString& text)
{
    setText(text);
    setAccessibleName(text);
    // Escaped in a paragraph of its own: plain whatever it holds, and wrapped when long.
    setToolTip(text.isEmpty() ? QString()
                              : QStringLiteral("<p>%1</p><p><i>%2</i></p>")
                                    .arg(text.toHtmlEscaped(), tr("Click for the recent notices.")));
    if (text.isEmpty())
        return;
    // One entry is added per call, so removing one is enough: a 51st pushes out the oldest and
    // leaves 50.
    recent_ << QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("  ") + text;
    if (recent_.size() > kRecentNotices)
        recent_.removeFirst();
    if (recentView_)
        recentView_->setPlainText(recent_.join(QLatin1Char('\n')));
}

void NoticeLabel::ShowRecent()
{
    if (!recentView_) {
        auto* dialog = new QDialog(window());
        dialog->setObjectName(QStringLiteral("recentNotices"));
        dialog->setWindowTitle(tr("Recent Notices"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        recentView_ = new QPlainTextEdit(dialog);
        recentView_->setReadOnly(true);
        recentView_->setAccessibleName(tr("Recent notices"));
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
        widgets::ConnectHandler(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
        auto* column = new QVBoxLayout(dialog);
        column->addWidget(recentView_);
        column->addWidget(buttons);
        dialog->resize(fontMetrics().averageCharWidth() * 90, fontMetrics().height() * 14);
    }
    recentView_->setPlainText(recent_.join(QLatin1Char('\n')));
    QWidget* dialog = recentView_->window();
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

QSize NoticeLabel::sizeHint() const
{
    const QSize whole = QLabel::sizeHint();
    // At an average character width of 7, a text 600 wide asks for 45 * 7 = 315, while one 100
    // wide asks for just 100.
    return {std::min(whole.width(), fontMetrics().averageCharWidth() * kWidestInCharacters), whole.height()};
}

QSize NoticeLabel::minimumSizeHint() const
{
    // Without this cap a long notice would keep the status bar, and so the window, from getting
    // narrower.
    const QSize whole = QLabel::minimumSizeHint();
    return {std::min(whole.width(), fontMetrics().averageCharWidth() * kNarrowestInCharacters),
            whole.height()};
}

void NoticeLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect room = contentsRect();
    // Cut afresh at every paint, so a wider label shows more of the same text.
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
    style()->drawItemText(&painter, room, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
}

void NoticeLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        widgets::RunHandler([this] { ShowRecent(); }, this);
    QLabel::mouseReleaseEvent(event);
}

} // namespace app
