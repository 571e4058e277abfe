#pragma once

#include "profile/retest_comparison.h"
#include "scoring/code_types.h"
#include "scoring/profile_step.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <array>
#include <optional>

namespace velor::report {

// The profile page is laid out in twips (1/1440 inch) from the window's client area; every device
// (window, PDF, picture) maps the whole page with one scale.
inline constexpr double kPageWidth = 11880;
inline constexpr double kPageHeight = 10560;
inline constexpr double kBarLeft = 3465;
inline constexpr double kBarHeight = 135;

enum class Language { Persian, English };
// The window's two appearances: the screen look, and the print look used while the page is captured.
enum class Look { Screen, Print };

// The bar width in twips that a final base-rate text gives, or nullopt when the value falls between
// the bands (or below 0) and the bar keeps the width it has. Text without a leading number counts as 0.
std::optional<double> barWidthFor(const QString& finalText);

// The header line of the Word document: the examinee strip without group and date.
QString wordHeaderLine(const ProfileRecord& record);

// What the profile page shows, the state of the profile window without its widgets: the values the scoring set,
// the bars as last drawn, the code lines as last computed, the language and the look.
class ProfilePage {
public:
    ProfilePage();

    // The opener's values. The bars and codes are not touched until drawBars/computeCodes.
    void setRecord(const ProfileRecord& record);
    const ProfileRecord& record() const { return m_record; }
    // The final base-rate text of scale position k.
    void setFinalText(int position, const QString& text) { m_record.finalBR[size_t(position)] = text; }

    void setClinic(const QString& name, const QString& address);
    QString clinicName() const { return m_clinicName; }
    QString clinicAddress() const { return m_clinicAddress; }
    // The logo picture and whether the logo control is visible.
    void setLogo(const QImage& logo, bool visible);
    const QImage& logo() const { return m_logo; }
    bool logoVisible() const { return m_logoVisible; }

    // Every bar from its final base-rate text; a value outside every band keeps its bar.
    void drawBars();
    double barWidth(int position) const { return m_bars[size_t(position)]; }
    void clearBars() { m_bars.fill(0); }

    // Both code lines and the work slots from the final base-rate texts of positions 3..26.
    void computeCodes();
    const CodeTypes& codes() const { return m_codes; }

    // An earlier testing of the same person, compared with this one: its bars are drawn as outlines
    // over this profile's bars. Nullopt: the single profile.
    void setEarlier(std::optional<profile::EarlierTesting> earlier) { m_earlier = std::move(earlier); }
    const std::optional<profile::EarlierTesting>& earlier() const { return m_earlier; }
    // The earlier testing's bar at scale position k (0 without one, or outside every band).
    double earlierBarWidth(int position) const;

    // The Persian and English buttons.
    void setLanguage(Language language);
    Language language() const { return m_language; }

    void setLook(Look look) { m_look = look; }
    Look look() const { return m_look; }

    // Scale names (27) by name index j (see catalogue::profileNameIndex).
    QString scaleName(int j) const { return m_scaleCaption[size_t(j)]; }
    double scaleNameSize(int j) const { return m_scaleSize[size_t(j)]; }
    double scaleNameTop(int j) const { return m_scaleTop[size_t(j)]; }
    double scaleNameLeft(int j) const { return m_scaleLeft[size_t(j)]; }
    // The five column heads (scale names, code, raw, BR, group).
    QString columnHead(int i) const { return m_headCaption[size_t(i)]; }
    double columnHeadSize(int i) const { return m_headSize[size_t(i)]; }
    // The five group names.
    QString groupName(int i) const { return m_groupCaption[size_t(i)]; }
    double groupNameSize() const { return m_groupSize; }

private:
    ProfileRecord m_record;
    QString m_clinicName;
    QString m_clinicAddress;
    QImage m_logo;
    bool m_logoVisible = false;
    std::array<double, 27> m_bars{};
    CodeTypes m_codes;
    std::optional<profile::EarlierTesting> m_earlier;
    Language m_language = Language::Persian;
    Look m_look = Look::Screen;

    std::array<QString, 27> m_scaleCaption;
    std::array<double, 27> m_scaleSize{};
    std::array<double, 27> m_scaleTop{};
    std::array<double, 27> m_scaleLeft{};
    std::array<QString, 5> m_headCaption;
    std::array<double, 5> m_headSize{};
    std::array<QString, 5> m_groupCaption;
    double m_groupSize = 10;
};

// Twips rectangles of the parts the window lays widgets over.
namespace layout {
// The bottom bar and its buttons left to right: exit, print, Word, Persian, English, interpretation.
QRectF bottomBar();
QRectF command(int index);
// The interpretation panel over the chart.
QRectF interpretationPanel();
// Bar top of scale position k.
double barTop(int position);
} // namespace layout

} // namespace velor::report
