#pragma once

// The small dialog behind "Silence Alert...": whether to alert when no datagram has come for a while,
// and after how long.

#include <QDialog>

#include <chrono>

class QCheckBox;
class QSpinBox;

namespace app {

class SilenceDialog : public QDialog {
    Q_OBJECT

public:
    /// `after`: the alert as it stands; zero: none.
    explicit SilenceDialog(std::chrono::seconds after, QWidget* parent = nullptr);

    /// Zero: no alert.
    std::chrono::seconds AlertAfter() const;

private:
    QCheckBox* on_;
    QSpinBox* seconds_;
};

} // namespace app
