#include "console/FindBar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace console {

FindBar::FindBar(QWidget* parent)
    : QWidget(parent), field_(new QLineEdit(this)), matchCase_(new QCheckBox(tr("Match &case"), this)),
      count_(new QLabel(this))
{
    setObjectName(QStringLiteral("findBar"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    setForegroundRole(QPalette::WindowText);

    field_->setObjectName(QStringLiteral("findField"));
    field_->setPlaceholderText(tr("Find"));
    field_->setAccessibleName(tr("Find"));
    field_->setClearButtonEnabled(true);
    field_->installEventFilter(this);
    count_->setObjectName(QStringLiteral("findCount"));
    count_->setMinimumWidth(count_->fontMetrics().horizontalAdvance(QStringLiteral("99999 of 99999")));

    auto button = [this](const QString& text, const QString& tip) {
        auto* made = new QToolButton(this);
        made->setText(text);
        made->setToolTip(tip);
        made->setAccessibleName(tip);
        made->setAutoRaise(true);
        made->setFocusPolicy(Qt::NoFocus);
        return made;
    };
    QToolButton* previous = button(QStringLiteral("\u25B2"), tr("Previous match (Shift+F3)"));
    QToolButton* next = button(QStringLiteral("\u25BC"), tr("Next match (F3)"));
    QToolButton* close = button(QStringLiteral("\u2715"), tr("Close the find bar (Esc)"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(4);
    row->addWidget(field_, 1);
    row->addWidget(previous);
    row->addWidget(next);
    row->addWidget(matchCase_);
    row->addWidget(count_);
    row->addWidget(close);

    auto changed = [this] { emit patternChanged(Pattern(), MatchCase()); };
    connect(field_, &QLineEdit::textChanged, this, changed);
    connect(matchCase_, &QCheckBox::toggled, this, changed);
    connect(previous, &QToolButton::clicked, this, &FindBar::previousRequested);
    connect(next, &QToolButton::clicked, this, &FindBar::nextRequested);
    connect(close, &QToolButton::clicked, this, &FindBar::closeRequested);
}

QString FindBar::Pattern() const
{
    return field_->text();
}

bool FindBar::MatchCase() const
{
    return matchCase_->isChecked();
}

void FindBar::Activate()
{
    field_->setFocus(Qt::ShortcutFocusReason);
    field_->selectAll();
}

void FindBar::ShowCount(int matches, int current)
{
    if (Pattern().isEmpty())
        count_->clear();
    else if (matches == 0)
        count_->setText(tr("No matches"));
    else if (current >= 0)
        count_->setText(tr("%1 of %2").arg(current + 1).arg(matches));
    else
        count_->setText(matches == 1 ? tr("1 match") : tr("%1 matches").arg(matches));
}

bool FindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ShiftModifier)
                emit previousRequested();
            else
                emit nextRequested();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            emit closeRequested();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace console
