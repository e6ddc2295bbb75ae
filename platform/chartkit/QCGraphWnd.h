#pragma once
// A graph window on a page: placed by page fractions, filled with its background colour, with
// a plot area, the window's scales (held by its two axes), axes with ticks, numeric labels and
// titles. A builder derives from it and builds its content in InitGraph, which the page calls
// once, when the window is added to it. The builder's font and colour are current settings:
// an element takes those set before it is added.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "chartkit/QCAxis.h"
#include "chartkit/QCAxisLabels.h"
#include "chartkit/QCPlotMap.h"
#include "chartkit/QCRect.h"
#include "chartkit/QCStaticPlot.h"

class QPainter;

namespace rvk::chartkit {

class QCPage;
class QCStaticData;

class QCGraphWnd {
public:
    QCGraphWnd();
    virtual ~QCGraphWnd();
    QCGraphWnd(const QCGraphWnd&) = delete;
    QCGraphWnd& operator=(const QCGraphWnd&) = delete;

    // Builds the content; the page calls it once the window is placed.
    virtual void InitGraph() {}

    QCPage* GetPage() const { return m_page; }
    const QCRect& GetPlacement() const { return m_placement; }

    void SetBackgroundColor(int number) { m_background = number; }
    int GetBackgroundColor() const { return m_background; }
    // The font of the text elements added next; sizes in points of the device drawn on.
    void SetFont(const std::string& face, double points);
    const QFont& GetFont() const { return m_font; }
    // The colour number of the elements added next.
    void SetColor(int number) { m_color = number; }
    int GetColor() const { return m_color; }

    // The plot area in fractions of the window, and its fill colour number.
    void SetPlotArea(double left, double top, double right, double bottom, int color);
    // The ranges of both axes.
    void SetScales(double xmin, double ymin, double xmax, double ymax);
    // The x where the value axis lies and the y where the time axis lies.
    void SetIntercepts(double xIntercept, double yIntercept);
    // Shows an axis (QCAxis::kTime or kValue) with its tick spacing and small ticks; returns
    // the window's axis of that side, which reads back the range, ticks and intercept set.
    QCAxis* AddAxis(int side, double tick, int smallTicks);
    QCAxis& GetTimeAxis() { return m_timeAxis; }
    QCAxis& GetValueAxis() { return m_valueAxis; }
    const QCAxis& GetTimeAxis() const { return m_timeAxis; }
    const QCAxis& GetValueAxis() const { return m_valueAxis; }
    // Numbers at the axis's major ticks in the current font and colour.
    QCAxisLabels* AddAxisLabels(const QCAxis& axis, int format);
    // A plot of a static data set in the current colour.
    QCStaticPlot* AddStaticPlot(const QCStaticData& data);
    // Removes a plot made by AddStaticPlot.
    void RemoveStaticPlot(const QCStaticPlot* plot);

    // A series: a static data set drawn in the current colour number, known by its handle
    // (1, 2, ... in the order added; 0 is none). A caller that refilled the set's buffer
    // redraws that series alone by its handle.
    int AddSeries(const QCStaticData& data);
    std::size_t GetSeriesCount() const { return m_series.size(); }
    const QCStaticData* GetSeriesData(int handle) const;
    // The series's colour number, -1 for an unknown handle.
    int GetSeriesColor(int handle) const;
    void SetSeriesColor(int handle, int number);
    void RedrawSeries(int handle);
    // How many series redraws were asked for, for callers that check a refresh reached them.
    int GetSeriesRedraws() const { return m_seriesRedraws; }

    // A legend box at fractions of the window, in the current font: entry i is shown with
    // the colour of the i-th series added.
    void AddLegend(std::vector<std::string> entries, const QCRect& box);
    const std::vector<QString>& GetLegendEntries() const { return m_legend.entries; }
    const QCRect& GetLegendBox() const { return m_legend.box; }

    // The title of an axis in the current font and colour: under the time axis's numbers,
    // upright left of the value axis's.
    void AddAxisTitle(const QCAxis& axis, const std::string& text);
    QString GetAxisTitle(int side) const;

    // A vertical line at x from y1 to y2 (the window's scales) in the current colour; style 0
    // solid, 1 dashed, 2 dotted; width in pixels of the device drawn on.
    struct VerticalLine {
        double x, y1, y2;
        int style, width, color;
    };
    void AddVerticalLine(double x, double y1, double y2, int style, int width);
    const std::vector<VerticalLine>& GetVerticalLines() const { return m_lines; }
    void RemoveVerticalLines();
    // A title centred above the plot area in the current font and colour.
    void AddTitle(const std::string& text);
    std::size_t GetTitleCount() const { return m_titles.size(); }
    QString GetTitle(std::size_t i) const {
        return i < m_titles.size() ? m_titles[i].text : QString();
    }

    // The style of the font of text elements added next: bit 1 bold, bit 2 italic.
    void SetFontStyle(int style);
    // Text at a point in fractions of the window, in the current font and colour: alignment
    // kBaseline puts the first line's baseline there, kTopLeft its top; "\n" starts a line.
    static constexpr int kTopLeft = 0;
    static constexpr int kBaseline = 24;
    void AddText(const std::string& text, double x, double y, int alignment);
    std::size_t GetTextCount() const { return m_texts.size(); }
    QString GetText(std::size_t i) const {
        return i < m_texts.size() ? m_texts[i].text : QString();
    }
    // A bitmap file stretched into the rectangle (fractions of the window); a file that
    // cannot be read shows nothing. The flag is kept for the kit's callers.
    void AddBitmap(const std::string& path, const QCRect& at, int flag);
    bool HasBitmap(std::size_t i) const {
        return i < m_bitmaps.size() && !m_bitmaps[i].image.isNull();
    }

    // Asks the page to draw again.
    void Invalidate();

    // Draws the window into `window` (device pixels).
    void Draw(QPainter& painter, const QRectF& window) const;
    // The plot area and the mapping into it for a window drawn at `window`.
    QCPlotMap PlotMap(const QRectF& window) const;

protected:
    // What a derived window draws over the plot area, under the axes.
    virtual void DrawData(QPainter& painter, const QRectF& window, const QCPlotMap& map) const;

private:
    friend class QCPage;

    struct Title {
        QString text;
        QFont font;
        int color;
    };

    QCPage* m_page = nullptr;
    QCRect m_placement;
    int m_background = 15;
    QFont m_font;
    int m_color = 0;
    QCRect m_plotArea{0.1, 0.1, 0.9, 0.9};
    // None until a plot area is set: the window's background shows.
    int m_plotColor = -1;
    QCAxis m_timeAxis{QCAxis::kTime};
    QCAxis m_valueAxis{QCAxis::kValue};
    std::vector<std::unique_ptr<QCAxisLabels>> m_labels;
    std::vector<Title> m_titles;
    struct Text {
        QString text;
        QFont font;
        int color;
        double x, y;
        int alignment;
    };
    std::vector<Text> m_texts;
    struct Bitmap {
        QImage image;
        QCRect at;
    };
    std::vector<Bitmap> m_bitmaps;
    std::vector<std::unique_ptr<QCStaticPlot>> m_staticPlots;
    struct Series {
        std::unique_ptr<QCStaticPlot> plot;
        int color;
    };
    std::vector<Series> m_series;
    int m_seriesRedraws = 0;
    struct Legend {
        std::vector<QString> entries;
        QCRect box;
        QFont font;
        bool shown = false;
    } m_legend;
    struct AxisTitle {
        int side;
        QString text;
        QFont font;
        int color;
    };
    std::vector<AxisTitle> m_axisTitles;
    std::vector<VerticalLine> m_lines;

    void DrawLegend(QPainter& painter, const QRectF& window) const;
    void DrawAxisTitles(QPainter& painter, const QCPlotMap& map) const;
};

} // namespace rvk::chartkit
