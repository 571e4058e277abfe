#pragma once

#include "report/comparison_page.h"

#include <QStringList>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace velor::profile {

// The retest comparison beside the profile: the earlier code chosen from the suggested codes (or
// typed), and the table of both testings' final base rates with their differences, marked rows in
// bold on a shaded band. It presents only; the profile window does the comparing.
class ComparisonWindow : public QWidget {
    Q_OBJECT
public:
    // `compare` is asked to compare with the typed code, `clear` to go back to the single profile.
    ComparisonWindow(std::function<void(const QString&)> compare, std::function<void()> clear,
                     QWidget* parent = nullptr);

    // Offers the codes of earlier testings of the same person, the newest first.
    void setSuggestions(const QStringList& codes);
    // The table of a comparison; an empty page (no rows) clears it.
    void showComparison(const report::ComparisonPage& page);

    QComboBox* earlierCodeBox() const { return m_earlierCodeBox; }
    QTableWidget* table() const { return m_table; }

private:
    std::function<void(const QString&)> m_compare;
    std::function<void()> m_clear;
    QComboBox* m_earlierCodeBox = nullptr;
    QLabel* m_particulars = nullptr;
    QTableWidget* m_table = nullptr;
};

} // namespace velor::profile
