#pragma once

// A panel with a one-pixel raised bevel and a centred caption, as the window's design draws it.

#include <QFrame>

namespace widgets {

class Panel : public QFrame {
    Q_OBJECT

public:
    explicit Panel(const QString& caption, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
};

} // namespace widgets
