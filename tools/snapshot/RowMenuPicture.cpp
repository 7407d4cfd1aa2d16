#include "RowMenuPicture.h"
#include "processor/TessiloProcessor.h"
#include "ui/ViewLayout.h"

namespace tessilo
{
namespace
{
/** The menu as PopupMenu would lay it out: the look's item sizes, one column, the first item highlighted. */
juce::Image drawMenu (const juce::PopupMenu& menu, juce::LookAndFeel& look)
{
    struct Row
    {
        juce::PopupMenu::Item item;
        int height;
    };
    std::vector<Row> rows;
    int width = 0, height = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        int w = 0, h = 0;
        look.getIdealPopupMenuItemSize (it.getItem().text, it.getItem().isSeparator, -1, w, h);
        rows.push_back ({ it.getItem(), h });
        width = std::max (width, w + 24);
        height += h;
    }
    const int border = look.getPopupMenuBorderSize();
    juce::Image image (juce::Image::ARGB, width + 2 * border, height + 2 * border, true);
    juce::Graphics g (image);
    look.drawPopupMenuBackground (g, image.getWidth(), image.getHeight());
    int y = border;
    bool first = true;
    for (const auto& row : rows)
    {
        const juce::Rectangle<int> area (border, y, width, row.height);
        look.drawPopupMenuItem (g, area, row.item.isSeparator, row.item.isEnabled, first && row.item.isEnabled,
                                row.item.isTicked, false, row.item.text, row.item.shortcutKeyDescription, nullptr, nullptr);
        first = first && (row.item.isSeparator || ! row.item.isEnabled);
        y += row.height;
    }
    return image;
}
} // namespace

bool writeRowMenuPicture (TessiloEditor& editor, TessiloProcessor& processor, const juce::File& folder)
{
    const auto& history = processor.getHistory();
    if (history.size() < 2)
        return false;

    editor.setSize (ViewLayout::designWidth, ViewLayout::designHeight);
    auto picture = editor.createComponentSnapshot (editor.getLocalBounds());
    const auto menu = drawMenu (HistoryList::makeRowMenu (history[1]), editor.getLookAndFeel());
    {
        juce::Graphics g (picture);
        // Opened at the mouse over the second row, moved left so that it stays in the window.
        const auto row = ViewLayout::historyViewport.getPosition() + juce::Point<int> (60, HistoryList::rowPitch + 30);
        const int x = std::min (row.x, picture.getWidth() - menu.getWidth() - 8);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.fillRect (x + 4, row.y + 6, menu.getWidth(), menu.getHeight());
        g.setOpacity (1.0f); // images are drawn at the current colour's opacity
        g.drawImageAt (menu, x, row.y);
    }
    const auto file = folder.getChildFile ("history-menu.png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (picture, out);
}
} // namespace tessilo
