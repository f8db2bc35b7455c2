#pragma once

// The status bar's notice: the latest one, cut with an ellipsis to the room the status bar has for it at
// the window's size. Its whole text shows on hover and is what assistive technology reads; a click opens
// a small window with the recent notices in full, each with the time it came.

#include <QLabel>
#include <QPointer>
#include <QStringList>

class QPlainTextEdit;

namespace app {

class NoticeLabel : public QLabel {
    Q_OBJECT

public:
    explicit NoticeLabel(QWidget* parent = nullptr);

    /// Shows `text` (plain text) and adds it to the recent notices; an empty text hides the label.
    void Show(const QString& text);
    /// The recent notices, oldest first, each "HH:MM:SS  text".
    const QStringList& Recent() const { return recent_; }
    /// Opens the recent notices, or brings them forward with the newest added.
    void ShowRecent();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QStringList recent_;
    QPointer<QPlainTextEdit> recentView_;
};

} // namespace app
