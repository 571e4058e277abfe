// The settings panels of the main window: theme, clinic details, item texts, logo and logo flag.
#include "report/word_document_setting.h"
#include "shell/ui/main_window.h"

#include "shell/shell_rules.h"
#include "storage/answer_encoding.h"
#include "storage/content_store.h"
#include "storage/database.h"
#include "storage/durable_file.h"
#include "storage/program_folder.h"
#include "storage/schema.h"
#include "storage/skin_files.h"
#include "widgetkit/skin.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>

namespace velor::shell {

namespace {

// The inclusive range the item box is held to, whether its number is typed or stepped.
constexpr int kFirstItem = 1;
constexpr int kLastItem = answers::kItemCount;

// The text tells the user that what was entered is still in the window, so a caller must return
// with its panel open and its boxes untouched. The detail is added only when there is one, which
// avoids a message ending in blank lines.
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
    // JPEG has no transparency, so the picture is drawn over a filled canvas first. A new QImage
    // starts with undefined pixels; without the fill, transparent areas would show whatever was in
    // memory.
    QImage flat(picture.size(), QImage::Format_RGB32);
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
    // The panel is fetched before its box is touched, because the accessor builds it on first use.
    QGroupBox* panel = themePanel();
    m_txtthema->setText(m_skinNumber);
    // Marks the number just put in the box as already applied, so opening the panel does not apply
    // and store the same skin again.
    m_appliedThemeText = m_skinNumber;
    showPanel(panel);
    m_txtthema->setFocus();
}

// Applies the number in the theme box and stores it for the next start. The text is first brought
// into 1 to kSkinCount, and the rest works from the corrected number.
void MainWindow::themeTextChanged(const QString& text)
{
    // This call handles the text now, so a pending settle need not run for it as well.
    m_themeSettle->stop();
    const ClampedNumber clamped = clampNumberText(text, 1, schema::kSkinCount);
    if (clamped.changed)
        m_txtthema->setText(clamped.text);
    // Nothing new to apply (Enter after the number has settled, or leaving the box).
    if (m_txtthema->text() == m_appliedThemeText && m_skinNumber == QString::number(clamped.number))
        return;
    m_appliedThemeText = m_txtthema->text();
    // The skin is named by the number itself, so "07" shows skin 7.
    const QString number = QString::number(clamped.number);
    // The number in use moves only when the skin was applied. After a failure it still differs
    // from the box, so the check above lets the same text be tried again.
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

// Steps from the clamped number, so an empty or odd text still gives a usable start. With 3 in the
// box and a delta of 1 the box gets 4; a step past either end is corrected by themeTextChanged,
// which is called directly so that the step takes effect at once.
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
    showPanel(clinicPanel());
    m_text31->setFocus();
}

// Stores the clinic boxes and closes the panel only when that succeeded; on failure the entries
// stay for another attempt.
void MainWindow::saveClinicDetails()
{
    if (!m_settings)
        return;
    ClinicDetails entered;
    // Each box is paired with a pointer to the ClinicDetails member it fills, so a new detail
    // needs only a new pair here.
    for (const auto& [member, e] : m_clinicBoxes)
        entered.*member = e->text();
    QString error;
    // The qualified name is needed: inside the class, the plain name finds this method instead of
    // the storage function.
    if (!velor::saveClinicDetails(*m_settings, entered, &error)) {
        m_services.messages->show(saveFailed(QStringLiteral("مشخصات کلينيک ذخيره نشد."), error));
        return;
    }
    // Reads the details back instead of using the entered ones, so the window shows what the store
    // really holds.
    showClinicDetails(readClinicDetails(*m_settings));
    m_frame9->hide();
    m_services.messages->show(Message::selfClosing(QStringLiteral("تغييرات با موفقيت ذخيره شد")));
    reapplySkin();
}

// Drops unsaved entries by showing the stored details again, or empty ones when no settings store
// is open.
void MainWindow::cancelClinicDetails()
{
    m_frame9->hide();
    showClinicDetails(m_settings ? readClinicDetails(*m_settings) : ClinicDetails());
    reapplySkin();
}

// ---------------------------------------------------------------------------------------------
// Item texts

void MainWindow::openItemEditor()
{
    openSettingsMenu();
    showPanel(itemEditor());
    m_text22->setText(QStringLiteral("1"));
    // The box may already have held "1"; the item is shown afresh either way.
    itemNumberChanged(m_text22->text());
}

// Loads the text of the item whose number is in the box, replacing whatever the text box held,
// saved or not. An item without a stored text shows as empty.
void MainWindow::itemNumberChanged(const QString& text)
{
    const ClampedNumber clamped = clampNumberText(text, kFirstItem, kLastItem);
    if (clamped.changed) {
        // The corrected number goes into the box and this pass ends; the box's own change then
        // brings the valid number back here.
        m_text22->setText(clamped.text);
        return;
    }
    if (!m_main)
        return;
    // Remembered for saveItemText, which writes to this item and does not parse the box again.
    m_editedItem = clamped.number;
    m_text23->setPlainText(itemText(*m_main, m_editedItem).value_or(QString()));
}

// Only sets the box; loading follows from its change. At the last item a step of 1 writes a number
// one too high, which itemNumberChanged turns back into the last.
void MainWindow::stepItem(int delta)
{
    const ClampedNumber current = clampNumberText(m_text22->text(), kFirstItem, kLastItem);
    m_text22->setText(QString::number(current.number + delta));
}

void MainWindow::saveItemText()
{
    if (!m_main)
        return;
    QString error;
    if (!velor::saveItemText(*m_main, m_editedItem, m_text23->toPlainText(), &error)) {
        m_services.messages->show(saveFailed(QStringLiteral("متن سوال %1 ذخيره نشد.").arg(m_text22->text()), error));
        return;
    }
    m_services.messages->show(Message::selfClosing(QStringLiteral("ذخيره شد")));
}

// Goes back to item 1 and reloads it from the database, so an unsaved edit is not there at the
// next opening.
void MainWindow::closeItemEditor()
{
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
    // Cancelling the dialog does not end the method: a picture chosen earlier in this run is still
    // held and is stored again below.
    if (!chosen.isEmpty()) {
        QImage picture(chosen);
        if (picture.isNull()) {
            m_services.messages->show(Message::waiting(
                QStringLiteral("توجه"), QStringLiteral("فايل انتخاب شده تصوير نيست يا خوانده نمي شود:\n%1").arg(chosen),
                MessageIcon::Warning));
            // Returns before m_image2 is replaced, so an unreadable file does not cost the user
            // the earlier choice.
            return;
        }
        m_image2 = picture;
        showLogoPicture(QPixmap::fromImage(m_image2));
    }
    // Nothing chosen in this run: nothing to store.
    if (m_image2.isNull())
        return;

    const QString path = programPath(m_services.folder, schema::kLogoPicture);
    QString error;
    const QImage logo = opaque(m_image2);
    const bool saved = writeWhole(
        path, [&logo](QIODevice& out, QString*) { return logo.save(&out, "JPG", 92); }, &error);
    if (!saved) {
        m_services.messages->show(Message::waiting(QStringLiteral("خطا"),
                                                   QStringLiteral("آرم در فايل %1 ذخيره نشد.\n\n%2").arg(path, error),
                                                   MessageIcon::Warning));
        return;
    }
    // Loaded back from the stored file, so the logo on screen is the flattened JPEG and not the
    // picture as chosen.
    m_image1 = QPixmap(path);
    showLogoPicture(m_image1);
    m_services.messages->show(
        Message::waiting(QStringLiteral("توجه"), QStringLiteral(" لوگو ذخيره شد"), MessageIcon::Information));
}

// ---------------------------------------------------------------------------------------------
// Where the profile's Word document goes

void MainWindow::chooseWordDocumentPath()
{
    openSettingsMenu();
    QString chosen = m_services.dialogs->saveFileName(this, QStringLiteral("محل فايل Word"),
                                                      report::wordDocumentPath(m_services.folder),
                                                      QStringLiteral("سند Word (*.docx)"));
    if (chosen.isEmpty())
        return;
    // Adds the ending when it was left out, in any letter case: "profile" becomes "profile.docx",
    // while "profile.DOCX" stays as it is.
    if (!chosen.endsWith(QStringLiteral(".docx"), Qt::CaseInsensitive))
        chosen += QStringLiteral(".docx");
    QString error;
    if (!report::setWordDocumentPath(m_services.folder, chosen, &error)) {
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
    m_showLogo = checked;
    QString error;
    // Without an open norms database nothing is attempted, and the error detail in the message
    // stays empty.
    if (!m_norms || !saveShowLogo(*m_norms, checked, &error)) {
        // The box keeps showing what is stored, so the profile and the box never disagree.
        m_services.messages->show(Message::waiting(QStringLiteral("خطا"),
                                                   QStringLiteral("وضعيت نمايش آرم ذخيره نشد.\n\n%1").arg(error),
                                                   MessageIcon::Warning));
        // Falls back to unticked when there is no database to read the flag from.
        fillShowLogo(m_norms && readShowLogo(*m_norms));
        return;
    }
    // Reached only after the flag was stored, so the caption follows a saved state.
    m_check1->setText(checked ? QStringLiteral("آرم را نمايش دهد") : QStringLiteral("آرم را نمايش ندهد"));
}

} // namespace velor::shell
