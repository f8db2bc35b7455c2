/*
 * Takes the shortcuts off the buttons and registers one per distinct letter on the window; a press
 * then walks the controls in order and acts on the first that fits. Captions are read again at
 * each press, but the letters are gathered only at construction.
 */
#include "widgets/Mnemonics.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

#include <algorithm>

namespace widgets {

namespace {

bool CanTakeFocus(const QAbstractButton* control)
{
    return control->isEnabled() && control->isVisibleTo(control->window()) &&
           control->focusPolicy() != Qt::NoFocus;
}

} // namespace

Mnemonics::Mnemonics(QWidget* window, std::vector<QAbstractButton*> controls)
    : QObject(window), controls_(std::move(controls))
{
    std::vector<QKeySequence> letters;
    for (QAbstractButton* control : controls_) {
        const QKeySequence mnemonic = QKeySequence::mnemonic(control->text());
        control->setShortcut(QKeySequence());
        // Two shortcuts on one key would be ambiguous to Qt, and neither would send activated.
        if (!mnemonic.isEmpty() && std::find(letters.begin(), letters.end(), mnemonic) == letters.end())
            letters.push_back(mnemonic);
    }
    for (const QKeySequence& mnemonic : letters) {
        auto* shortcut = new QShortcut(mnemonic, window);
        connect(shortcut, &QShortcut::activated, this, [this, mnemonic] { Activate(mnemonic); });
    }
}

bool Mnemonics::Activate(const QKeySequence& mnemonic)
{
    for (QAbstractButton* control : controls_) {
        if (QKeySequence::mnemonic(control->text()) != mnemonic || !CanTakeFocus(control))
            continue;
        // click() toggles a check box but does not focus it, so the focus is set first.
        if (qobject_cast<QCheckBox*>(control))
            control->setFocus(Qt::ShortcutFocusReason);
        control->click();
        return true;
    }
    return false;
}

} // namespace widgets
