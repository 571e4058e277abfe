// The settings panels of the main window: theme, clinic details, item texts, logo and logo flag.
#include "profile/word_document_setting.h"
#include "shell/main_window.h"

#include "shell/shell_rules.h"
#include "storage/database.h"
#include "storage/program_folder.h"
#include "storage/schema.h"
#include "widgetkit/skin.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSaveFile>

namespace velor::shell {

namespace {

constexpr int kFirstItem = 1;
constexpr int kLastItem = 175;

// The note about saving again holds only while the caller leaves its panel open and its boxes
// untouched after a failure, as the save methods below do.
Message saveFailed(const QString& what, const QString& detail)
{
    QString text = what + QStringLiteral("\nآنچه وارد کرده ايد در پنجره باقي مانده است؛ دوباره ذخيره کنيد.");
    if (!detail.isEmpty())
        text += QStringLiteral("\n\n") + detail;
    return Message::waiting(QStringLiteral("خطا"), text, MessageIcon::Warning);
}

// A picture as a JPEG of its own: transparent parts become white rather than black.
QImage opaque(const QImage& picture)
{
    QImage flat(picture.size(), QImage::Format_RGB32);
    // A new QImage starts with undefined pixels and RGB32 has no transparency, so the white must
    // be down before the picture is drawn over it.
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, picture);
    return flat;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Theme

void MainWindow::openThemePanel()
{
    openSettingsMenu();
    m_txtthema->setText(m_skinNumber);
    // Records the text of the skin already shown, so that leaving the box untouched counts as
    // nothing new in themeTextChanged.
    m_appliedThemeText = m_skinNumber;
    showPanel(m_frame6);
    m_txtthema->setFocus();
}

// Clamps the number, compares it with what was last applied, applies the skin and then writes the
// number for the next start. An empty box or 0 becomes 1, and a number above kSkinCount becomes
// kSkinCount.
void MainWindow::themeTextChanged(const QString& text)
{
    m_themeSettle->stop();
    const ClampedNumber clamped = clampNumberText(text, 1, schema::kSkinCount);
    if (clamped.changed)
        m_txtthema->setText(clamped.text);
    // Nothing new to apply (Enter after the number has settled, or leaving the box).
    if (m_txtthema->text() == m_appliedThemeText && m_skinNumber == QString::number(clamped.number))
        return;
    // Recorded after clamping and before the skin is applied. If applySkin fails, m_skinNumber
    // keeps its old value, so the early return above does not hold and the same number is tried
    // again on the next call.
    m_appliedThemeText = m_txtthema->text();
    // The skin is named by the number itself, so "07" shows skin 7.
    const QString number = QString::number(clamped.number);
    if (widgetkit::applySkin(this, m_services.folder, number))
        m_skinNumber = number;
    QString error;
    if (!writeSkinNumber(m_services.folder, clamped.number, &error)) {
        m_services.messages->show(Message::waiting(
            QStringLiteral("خطا"),
            QStringLiteral(
                "پوسته انتخاب شده در فايل skin\\skin.txt ذخيره نشد و در اجراي بعدي برنامه ديده نمي شود.\n\n") +
                error,
            MessageIcon::Warning));
    }
}

// Steps from the clamped value and lets themeTextChanged clamp again, so stepping stops at the
// ends: from 1, a step of -1 writes 0, which comes back as 1.
void MainWindow::stepTheme(int delta)
{
    const ClampedNumber current = clampNumberText(m_txtthema->text(), 1, schema::kSkinCount);
    m_txtthema->setText(QString::number(current.number + delta));
    themeTextChanged(m_txtthema->text());
}

// ---------------------------------------------------------------------------------------------
// Clinic details

void MainWindow::openClinicPanel()
{
    openSettingsMenu();
    showPanel(m_frame9);
    m_text31->setFocus();
}

void MainWindow::saveClinicDetails()
{
    if (!m_adodc1)
        return;
    if (!m_adodc1->hasRow())
        m_adodc1->addNew();
    bool ok = true;
    // setValue stands before `&& ok` so that the remaining boxes are still handed over after one
    // has failed; the other order would skip them.
    for (const auto& [field, e] : m_clinicBoxes)
        ok = m_adodc1->setValue(field, e->text()) && ok;
    // A rejected field keeps the commit from running, so a partly accepted record is not
    // committed.
    ok = ok && m_adodc1->commit();
    if (!ok) {
        m_services.messages->show(saveFailed(QStringLiteral("مشخصات کلينيک ذخيره نشد."), m_adodc1->lastError()));
        return;
    }
    m_adodc1->reread();
    fillClinicBoxes();
    m_frame9->hide();
    rebuildContactBlock();
    m_services.messages->show(Message::selfClosing(QStringLiteral("تغييرات با موفقيت ذخيره شد")));
    reapplySkin();
}

void MainWindow::cancelClinicDetails()
{
    // Cancelling commits nothing: the row is read again and the boxes are refilled, as after a
    // successful save.
    m_frame9->hide();
    if (m_adodc1)
        m_adodc1->reread();
    fillClinicBoxes();
    reapplySkin();
}

// ---------------------------------------------------------------------------------------------
// Item texts

void MainWindow::openItemEditor()
{
    openSettingsMenu();
    showPanel(m_frame1);
    m_text22->setText(QStringLiteral("1"));
    // The box may already have held "1"; the item is shown afresh either way.
    itemNumberChanged(m_text22->text());
}

// Shows the item whose number is in the box and leaves m_adodc12 filtered to it. saveItemText
// writes to that filtered row without choosing one itself, so the box, the text and the filter
// must move together.
void MainWindow::itemNumberChanged(const QString& text)
{
    const ClampedNumber clamped = clampNumberText(text, kFirstItem, kLastItem);
    // This pass only corrects the box and loads no item. The corrected text has to come back as a
    // new call: 176 is rewritten as 175, and the call with 175 loads the item.
    if (clamped.changed) {
        m_text22->setText(clamped.text);
        return;
    }
    if (!m_adodc12)
        return;
    m_adodc12->filter(QStringLiteral("ID"), QString::number(clamped.number));
    m_text23->setPlainText(m_adodc12->text(QStringLiteral("MATN")));
}

// Unlike stepTheme, this only changes the box and relies on the change reaching itemNumberChanged,
// which clamps it: from 175, a step of +1 writes 176 and ends at 175.
void MainWindow::stepItem(int delta)
{
    const ClampedNumber current = clampNumberText(m_text22->text(), kFirstItem, kLastItem);
    m_text22->setText(QString::number(current.number + delta));
}

void MainWindow::saveItemText()
{
    if (!m_adodc12)
        return;
    // The commit runs only if the text was accepted; after a failure the editor stays open with
    // the text still in it.
    const bool ok = m_adodc12->setValue(QStringLiteral("MATN"), m_text23->toPlainText()) && m_adodc12->commit();
    if (!ok) {
        m_services.messages->show(
            saveFailed(QStringLiteral("متن سوال %1 ذخيره نشد.").arg(m_text22->text()), m_adodc12->lastError()));
        return;
    }
    m_services.messages->show(Message::selfClosing(QStringLiteral("ذخيره شد")));
}

void MainWindow::closeItemEditor()
{
    if (m_adodc12)
        m_adodc12->reread();
    m_frame1->hide();
    m_text22->setText(QStringLiteral("1"));
    itemNumberChanged(m_text22->text());
}

// ---------------------------------------------------------------------------------------------
// Logo

void MainWindow::chooseLogo()
{
    openSettingsMenu();
    const QString chosen =
        m_services.dialogs->openFileName(this, QStringLiteral("انتخاب آرم کلينيک"), QString(),
                                         QStringLiteral("تصوير (*.jpg *.jpeg *.png *.bmp *.gif);;همه فايل ها (*)"));
    // A cancelled dialog does not end the method: if m_image2 already holds a picture, that one is
    // written to the logo file again.
    if (!chosen.isEmpty()) {
        QImage picture(chosen);
        if (picture.isNull()) {
            m_services.messages->show(Message::waiting(
                QStringLiteral("توجه"), QStringLiteral("فايل انتخاب شده تصوير نيست يا خوانده نمي شود:\n%1").arg(chosen),
                MessageIcon::Warning));
            return;
        }
        // Replaced only once the file has loaded, so an unreadable choice leaves the earlier
        // picture in place.
        m_image2 = picture;
        m_picture2->setPixmap(QPixmap::fromImage(m_image2));
    }
    // Nothing chosen in this run: nothing to store.
    if (m_image2.isNull())
        return;

    const QString path = programPath(m_services.folder, schema::kLogoPicture);
    // QSaveFile writes to a temporary file and replaces the logo only at commit, so a failed
    // encoding leaves the old file whole.
    QSaveFile file(path);
    const bool saved = file.open(QIODevice::WriteOnly) && opaque(m_image2).save(&file, "JPG", 92) && file.commit();
    if (!saved) {
        m_services.messages->show(Message::waiting(
            QStringLiteral("خطا"), QStringLiteral("آرم در فايل %1 ذخيره نشد.\n\n%2").arg(path, file.errorString()),
            MessageIcon::Warning));
        return;
    }
    // Loaded from the stored file rather than from m_image2, so the panel shows the picture as the
    // JPEG holds it.
    m_image1 = QPixmap(path);
    m_picture2->setPixmap(m_image1);
    m_services.messages->show(
        Message::waiting(QStringLiteral("توجه"), QStringLiteral(" لوگو ذخيره شد"), MessageIcon::Information));
    if (m_adodc1)
        m_adodc1->reread();
}

// ---------------------------------------------------------------------------------------------
// Where the profile's Word document goes

void MainWindow::chooseWordDocumentPath()
{
    openSettingsMenu();
    QString chosen = m_services.dialogs->saveFileName(this, QStringLiteral("محل فايل Word"),
                                                      profile::wordDocumentPath(m_services.folder),
                                                      QStringLiteral("سند Word (*.docx)"));
    if (chosen.isEmpty())
        return;
    // The ending is added, not exchanged: "report" becomes "report.docx" and "report.doc" becomes
    // "report.doc.docx", while "REPORT.DOCX" stays as it is.
    if (!chosen.endsWith(QStringLiteral(".docx"), Qt::CaseInsensitive))
        chosen += QStringLiteral(".docx");
    QString error;
    if (!profile::setWordDocumentPath(m_services.folder, chosen, &error)) {
        m_services.messages->show(Message::waiting(
            QStringLiteral("خطا"), QStringLiteral("محل فايل Word ذخيره نشد.\n\n%1").arg(error), MessageIcon::Warning));
        return;
    }
    m_services.messages->show(Message::selfClosing(QStringLiteral("تغييرات با موفقيت ذخيره شد")));
}

// ---------------------------------------------------------------------------------------------
// Show-logo flag

void MainWindow::showLogoToggled(bool checked)
{
    // Without the m_adodc7 record set the change counts as failed, so the user gets the message,
    // with no detail, and the box is filled again.
    bool ok = m_adodc7 != nullptr;
    if (ok) {
        if (!m_adodc7->hasRow())
            m_adodc7->addNew();
        ok = m_adodc7->setValue(QStringLiteral("Ch2"), flagText(checked)) && m_adodc7->commit();
    }
    if (!ok) {
        // The box keeps showing what is stored, so the profile and the box never disagree.
        m_services.messages->show(Message::waiting(
            QStringLiteral("خطا"),
            QStringLiteral("وضعيت نمايش آرم ذخيره نشد.\n\n%1").arg(m_adodc7 ? m_adodc7->lastError() : QString()),
            MessageIcon::Warning));
        // The reread comes after the message, which still needs lastError, and before
        // fillShowLogo, which sets the box back.
        if (m_adodc7)
            m_adodc7->reread();
        fillShowLogo();
        return;
    }
    m_check1->setText(checked ? QStringLiteral("آرم را نمايش دهد") : QStringLiteral("آرم را نمايش ندهد"));
}

} // namespace velor::shell
