#pragma once

#include "common/messages.h"
#include "interpretation/systemic.h"

#include <QFrame>
#include <functional>

class QPlainTextEdit;
class QPushButton;

namespace velor::profile {

class ProfileSources;

// The interpretation panel over the profile's chart. The clinician drafts the systemic
// interpretation, edits it, saves it with the examinee and reads the saved text again.
class InterpretationPanel : public QFrame {
    Q_OBJECT
public:
    explicit InterpretationPanel(MessageSink& messages, QWidget* parent = nullptr);

    // The examinee the panel works for, where its text is stored, and the values a draft is built from.
    void setExaminee(ProfileSources* sources, const QString& code, std::function<InterpretationInput()> input);

    // The panel's text, its lines ending in CR LF.
    QString text() const;
    void clear();
    // Edits typed since the text was last drafted, loaded or saved.
    bool hasUnsavedEdits() const;
    // The type follows the page's scale, never smaller than a comfortable reading size.
    void setTextPixelSize(int pixels);

    // A new draft in place of the text.
    void newDraft();
    // Asks, then stores the text as the examinee's interpretation.
    void save();
    // Stores the text as the examinee's interpretation without asking; false (and said) when refused.
    bool store();
    // The saved text in place of the text.
    void viewSaved();

signals:
    void saved();

private:
    void setTextUnmodified(const QString& text);

    MessageSink& m_messages;
    ProfileSources* m_sources = nullptr;
    QString m_code;
    std::function<InterpretationInput()> m_input;
    QPlainTextEdit* m_textEdit = nullptr;
};

} // namespace velor::profile
