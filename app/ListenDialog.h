#pragma once

// The small dialog behind the port box's context menu: the local address to listen on and the multicast
// groups to join, checked as the command line checks them.

#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace app {

class ListenDialog : public QDialog {
    Q_OBJECT

public:
    ListenDialog(const QString& bind, const QStringList& groups, QWidget* parent = nullptr);

    /// Empty: every IPv4 address.
    QString Bind() const;
    QStringList Groups() const;

    void accept() override;

private:
    QLineEdit* bind_;
    QPlainTextEdit* groups_;
    QLabel* problem_;
};

} // namespace app
