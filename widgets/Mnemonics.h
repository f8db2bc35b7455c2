#pragma once

// Alt with an underlined letter goes to the first control, in the window's control order, that carries
// the letter and can take the focus: a push button is clicked, a check box is focused and toggled.
// Qt's own mnemonics only move the focus between controls that share a letter, so they are replaced.

#include <QObject>

#include <vector>

class QAbstractButton;
class QKeySequence;
class QWidget;

namespace widgets {

class Mnemonics : public QObject {
    Q_OBJECT

public:
    /// `controls` in the window's control order; their captions carry the letters ("&Pause").
    Mnemonics(QWidget* window, std::vector<QAbstractButton*> controls);

    /// What Alt and the letter of `mnemonic` do; false when no control can take it.
    bool Activate(const QKeySequence& mnemonic);

private:
    std::vector<QAbstractButton*> controls_;
};

} // namespace widgets
