/*
 * Holds one editable text, the interpretation of the current examinee, and moves it between a
 * generated draft, the store and the screen. setExaminee() supplies the store, the code and the
 * function that yields draft values; the buttons then lead to newDraft(), viewSaved() and save().
 * The document's modified flag is the shared state: text put in by the program resets it, typing
 * sets it, and a successful store() resets it again. The owner reads it through hasUnsavedEdits()
 * before closing.
 */
#include "profile/ui/interpretation_panel.h"

#include "profile/profile_sources.h"
#include "report/page_fonts.h"
#include "widgetkit/widgets.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace velor::profile {

namespace {

// The controls' object names, which the skins' style sheets and the tests find them by.
namespace names {
constexpr char kPanel[] = "FramTaf";
constexpr char kTextEdit[] = "Txttaf1";
constexpr char kCloseButton[] = "Cmdexit2";
constexpr char kNewDraftButton[] = "CmdTafneuBoland";
constexpr char kViewSavedButton[] = "CmdTafalt";
constexpr char kSaveButton[] = "CmdSave";
} // namespace names

} // namespace

InterpretationPanel::InterpretationPanel(MessageSink& messages, QWidget* parent) : QFrame(parent), m_messages(messages)
{
    setObjectName(QLatin1String(names::kPanel));
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);
    setFrameShape(QFrame::Box);
    // The selectors carry the object names, so the colours stay with this frame and its text box;
    // a renamed control would lose them.
    setStyleSheet(QStringLiteral("QFrame#%1 { background: #008080; border: 1px solid #004040; }"
                                 "QPlainTextEdit#%2 { background: #C0FFC0; color: black; }")
                      .arg(QLatin1String(names::kPanel), QLatin1String(names::kTextEdit)));

    m_textEdit = new QPlainTextEdit(this);
    m_textEdit->setObjectName(QLatin1String(names::kTextEdit));
    m_textEdit->setAccessibleName(QStringLiteral("متن تفسير"));
    m_textEdit->setAccessibleDescription(QStringLiteral("تفسير سيستمي آزمودني، قابل ويرايش و ذخيره"));
    m_textEdit->setLayoutDirection(Qt::RightToLeft);
    m_textEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_textEdit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // defaultTextOption() returns a copy, so the changed option has to be handed back to the
    // document below.
    QTextOption option = m_textEdit->document()->defaultTextOption();
    option.setTextDirection(Qt::RightToLeft);
    // Without AlignAbsolute, Qt mirrors AlignRight in right-to-left text and the lines would stand
    // at the left.
    option.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    m_textEdit->document()->setDefaultTextOption(option);
    setTextPixelSize(19);

    auto* closeButton = widgetkit::namedButton(names::kCloseButton, QStringLiteral("بستن"), this);
    auto* newDraftButton = widgetkit::namedButton(names::kNewDraftButton, QStringLiteral("تفسير جديد"), this);
    auto* viewSavedButton =
        widgetkit::namedButton(names::kViewSavedButton, QStringLiteral("مشاهده تفسير ذخيره شده"), this);
    auto* saveButton = widgetkit::namedButton(names::kSaveButton, QStringLiteral("ذخيره تفسير"), this);
    widgetkit::describeControls(
        this, {
                  {names::kCloseButton, QStringLiteral("تفسير را مي بندد و به پروفايل باز مي گردد")},
                  {names::kNewDraftButton, QStringLiteral("از نمره هاي آزمودني تفسير تازه اي مي نويسد")},
                  {names::kViewSavedButton, QStringLiteral("تفسيري را كه پيش تر ذخيره شده نشان مي دهد")},
                  {names::kSaveButton, QStringLiteral("متن تفسير را براي گزارش ها ذخيره مي كند")},
              });
    // Closing merely hides the panel; its text and modified flag stay for the next showing.
    connect(closeButton, &QPushButton::clicked, this, &QWidget::hide);
    connect(newDraftButton, &QPushButton::clicked, this, &InterpretationPanel::newDraft);
    connect(viewSavedButton, &QPushButton::clicked, this, &InterpretationPanel::viewSaved);
    connect(saveButton, &QPushButton::clicked, this, &InterpretationPanel::save);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {newDraftButton, saveButton, viewSavedButton})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(m_textEdit, 1);
    layout->addLayout(buttons);
}

void InterpretationPanel::setExaminee(ProfileSources* sources, const QString& code,
                                      std::function<InterpretationInput()> input)
{
    // The sources are not owned and may be null, which store() and viewSaved() both check. The
    // text is left as it is, so a change of examinee also needs clear().
    m_sources = sources;
    m_code = code;
    m_input = std::move(input);
}

QString InterpretationPanel::text() const
{
    // Lines end in CR LF, as the draft writes them and the stored texts have always had them.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    // The pattern tries CR LF first, so an existing pair counts as one line end and is not
    // doubled.
    return m_textEdit->toPlainText().replace(lineEnd, QStringLiteral("\r\n"));
}

void InterpretationPanel::clear()
{
    setTextUnmodified(QString());
}

bool InterpretationPanel::hasUnsavedEdits() const
{
    return m_textEdit->document()->isModified();
}

void InterpretationPanel::setTextPixelSize(int pixels)
{
    QFont font = report::pageFont(report::Script::Persian, 14.25, true);
    // The pixel size replaces the point size given to pageFont(), so the text follows the window's
    // scale and not the screen's DPI.
    font.setPixelSize(pixels);
    font.setHintingPreference(QFont::PreferDefaultHinting);
    m_textEdit->setFont(font);
}

void InterpretationPanel::setTextUnmodified(const QString& text)
{
    // setPlainText() also drops the undo history, so undo cannot bring back the text that was
    // replaced, for instance that of the examinee shown before.
    m_textEdit->setPlainText(text);
    m_textEdit->document()->setModified(false);
}

void InterpretationPanel::newDraft()
{
    if (!m_input)
        return;
    // The input function is called at each draft, so the draft uses the values the page has at
    // that moment. The new text counts as unmodified and is not stored until save() or store()
    // runs.
    setTextUnmodified(BuildSystemicInterpretation(m_input()));
}

void InterpretationPanel::save()
{
    const MessageAnswer answer = m_messages.show(
        Message::waiting(QStringLiteral("هشدار"), QStringLiteral("آيا ميخواهيد تغييرات جديد را ذخيره كنيد؟"),
                         MessageIcon::Information, MessageButtons::YesNo));
    // With another answer nothing is written, and the modified flag stays so that closing the
    // window asks again.
    if (answer == MessageAnswer::Yes)
        store();
}

bool InterpretationPanel::store()
{
    QString error;
    // The panel's text is what a print or a document carries from now on, so a refused write must
    // say so and keep the text where the clinician typed it.
    if (!m_sources || !m_sources->saveInterpretation(m_code, text(), &error)) {
        m_messages.show(Message::waiting(QStringLiteral("خطا"),
                                         QStringLiteral("تفسير ذخيره نشد؛ متن در پنجره باقي مانده است.") +
                                             (error.isEmpty() ? QString() : QStringLiteral("\n") + error),
                                         MessageIcon::Warning));
        // The modified flag is still set here. The window's closeEvent() passes store() on as its
        // save step, and false tells it that the text was not stored.
        return false;
    }
    // The flag is reset after the write has succeeded, never before, and saved() follows last, so
    // a receiver already finds the stored state.
    m_textEdit->document()->setModified(false);
    m_messages.show(Message::selfClosing(QStringLiteral("ذخيره شد")));
    emit saved();
    return true;
}

void InterpretationPanel::viewSaved()
{
    const std::optional<QString> stored = m_sources ? m_sources->savedInterpretation(m_code) : std::nullopt;
    // No value means the read failed, and the text on screen is kept. An empty string means
    // nothing was saved, and it empties the panel.
    if (!stored) {
        m_messages.show(Message::waiting(QStringLiteral("خطا"), QStringLiteral("تفسير ذخيره شده خوانده نشد."),
                                         MessageIcon::Warning));
        return;
    }
    setTextUnmodified(*stored);
}

} // namespace velor::profile
