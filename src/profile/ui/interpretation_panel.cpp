#include "profile/ui/interpretation_panel.h"

#include "report/page_fonts.h"
#include "profile/profile_sources.h"
#include "widgetkit/widgets.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace velor::profile {

InterpretationPanel::InterpretationPanel(MessageSink& messages, QWidget* parent) : QFrame(parent), m_messages(messages)
{
    setObjectName(QStringLiteral("FramTaf"));
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);
    setFrameShape(QFrame::Box);
    setStyleSheet(QStringLiteral("QFrame#FramTaf { background: #008080; border: 1px solid #004040; }"
                                 "QPlainTextEdit#Txttaf1 { background: #C0FFC0; color: black; }"));

    m_txttaf1 = new QPlainTextEdit(this);
    m_txttaf1->setObjectName(QStringLiteral("Txttaf1"));
    m_txttaf1->setLayoutDirection(Qt::RightToLeft);
    m_txttaf1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_txttaf1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QTextOption option = m_txttaf1->document()->defaultTextOption();
    option.setTextDirection(Qt::RightToLeft);
    option.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    m_txttaf1->document()->setDefaultTextOption(option);
    setTextPixelSize(19);

    auto* cmdExit2 = widgetkit::namedButton("Cmdexit2", QStringLiteral("بستن"), this);
    auto* cmdNew = widgetkit::namedButton("CmdTafneuBoland", QStringLiteral("تفسير جديد"), this);
    auto* cmdView = widgetkit::namedButton("CmdTafalt", QStringLiteral("مشاهده تفسير ذخيره شده"), this);
    auto* cmdSave = widgetkit::namedButton("CmdSave", QStringLiteral("ذخيره تفسير"), this);
    connect(cmdExit2, &QPushButton::clicked, this, &QWidget::hide);
    connect(cmdNew, &QPushButton::clicked, this, &InterpretationPanel::newDraft);
    connect(cmdView, &QPushButton::clicked, this, &InterpretationPanel::viewSaved);
    connect(cmdSave, &QPushButton::clicked, this, &InterpretationPanel::save);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {cmdNew, cmdSave, cmdView})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(cmdExit2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(m_txttaf1, 1);
    layout->addLayout(buttons);
}

void InterpretationPanel::setExaminee(ProfileSources* sources, const QString& code,
                                      std::function<InterpretationInput()> input)
{
    m_sources = sources;
    m_code = code;
    m_input = std::move(input);
}

QString InterpretationPanel::text() const
{
    // Lines end in CR LF, as the draft writes them and the stored texts have always had them.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    return m_txttaf1->toPlainText().replace(lineEnd, QStringLiteral("\r\n"));
}

void InterpretationPanel::clear()
{
    setTextUnmodified(QString());
}

bool InterpretationPanel::hasUnsavedEdits() const
{
    return m_txttaf1->document()->isModified();
}

void InterpretationPanel::setTextPixelSize(int pixels)
{
    QFont font = report::pageFont(report::Script::Persian, 14.25, true);
    font.setPixelSize(pixels);
    font.setHintingPreference(QFont::PreferDefaultHinting);
    m_txttaf1->setFont(font);
}

void InterpretationPanel::setTextUnmodified(const QString& text)
{
    m_txttaf1->setPlainText(text);
    m_txttaf1->document()->setModified(false);
}

void InterpretationPanel::newDraft()
{
    if (!m_input)
        return;
    setTextUnmodified(BuildSystemicInterpretation(m_input()));
}

void InterpretationPanel::save()
{
    const MessageAnswer answer = m_messages.show(
        Message::waiting(QStringLiteral("هشدار"), QStringLiteral("آيا ميخواهيد تغييرات جديد را ذخيره كنيد؟"),
                         MessageIcon::Information, MessageButtons::YesNo));
    if (answer != MessageAnswer::Yes)
        return;
    QString error;
    // The panel's text is what a print or a document carries from now on, so a refused write must
    // say so and keep the text where the clinician typed it.
    if (!m_sources || !m_sources->saveInterpretation(m_code, text(), &error)) {
        m_messages.show(Message::waiting(QStringLiteral("خطا"),
                                         QStringLiteral("تفسير ذخيره نشد؛ متن در پنجره باقي مانده است.") +
                                             (error.isEmpty() ? QString() : QStringLiteral("\n") + error),
                                         MessageIcon::Warning));
        return;
    }
    m_txttaf1->document()->setModified(false);
    m_messages.show(Message::selfClosing(QStringLiteral("ذخيره شد")));
    emit saved();
}

void InterpretationPanel::viewSaved()
{
    const std::optional<QString> stored = m_sources ? m_sources->savedInterpretation(m_code) : std::nullopt;
    if (!stored) {
        m_messages.show(Message::waiting(QStringLiteral("خطا"), QStringLiteral("تفسير ذخيره شده خوانده نشد."),
                                         MessageIcon::Warning));
        return;
    }
    setTextUnmodified(*stored);
}

} // namespace velor::profile
