#pragma once

// The bar that opens below a console view to find text in it: the text to find, whether case matters,
// how many matches there are, and buttons for the previous and next match. Enter goes to the next match,
// Shift+Enter to the previous one, Esc closes the bar.

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace console {

class FindBar : public QWidget {
    Q_OBJECT

public:
    explicit FindBar(QWidget* parent = nullptr);

    QString Pattern() const;
    bool MatchCase() const;
    /// Puts the focus in the field, its text selected, so typing starts a new search.
    void Activate();
    /// "3 of 17", "17 matches", "No matches"; empty while there is nothing to find.
    void ShowCount(int matches, int current);

signals:
    void patternChanged(const QString& pattern, bool matchCase);
    void nextRequested();
    void previousRequested();
    void closeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* field_;
    QCheckBox* matchCase_;
    QLabel* count_;
};

} // namespace console
