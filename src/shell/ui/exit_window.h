#pragma once

#include <QTimer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;

namespace velor::shell {

// The exit window: asks whether to leave, with a box to make a backup on the way out.
class ExitWindow : public QWidget {
    Q_OBJECT
public:
    explicit ExitWindow(QWidget* parent = nullptr);

    static const QString& firstCaption();  // " تهيه نسخه پشتيبان"
    static const QString& secondCaption(); // "پشتيبان گيري"

signals:
    // Confirm; withBackup when the backup box is ticked.
    void confirmed(bool withBackup);
    // Cancel or Esc.
    void cancelled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showNormalPictures();
    void confirm();
    void cancel();
    void animateCaption();

    // Each picture button is two pictures in one place: plain, and highlighted under the mouse.
    QLabel* m_confirm;
    QLabel* m_confirmHighlighted;
    QLabel* m_cancel;
    QLabel* m_cancelHighlighted;
    QCheckBox* m_backupBox;
    QPushButton* m_escapeButton;
    QTimer m_captionTimer;
};

} // namespace velor::shell
