#pragma once

#include <QDialog>

namespace velor::shell {

// The About window: title, version, credits and what the shipped inventory content is.
class AboutWindow : public QDialog {
    Q_OBJECT
public:
    explicit AboutWindow(QWidget* parent = nullptr);
};

} // namespace velor::shell
