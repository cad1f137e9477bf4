// SPDX-License-Identifier: GPL-3.0-or-later
// Resources: strings, menus, accelerator tables, dialog templates and
// images, registered by id and looked up by it.
#include <QImage>
#include <QPixmap>

#include <functional>
#include <map>
#include <string>
#include <utility>

#include "platform/ui/ui_internal.h"

namespace ui {

using namespace detail;

namespace {

// Keeps each kind of resource in its own map keyed by id, all in one object that the functions
// share through Res(). Strings, menus, accelerator tables and dialog templates are stored ready
// for use. An image is stored as a path or a drawing function and becomes a pixmap at its first
// LoadImage, which caches it.
struct ImageEntry {
    std::string path;
    std::function<QImage()> draw;
};

struct Resources {
    std::map<int, std::string> strings;
    std::map<int, MenuTemplate> menus;
    std::map<int, AccelTable> accels;
    std::map<int, DialogTemplate> dialogs;
    std::map<int, ImageEntry> images;
    std::map<int, QPixmap> imageCache;
};

// Built on the first call, so registration works even from another file's static initialiser.
Resources& Res() {
    static Resources r;
    return r;
}

}  // namespace

void AddString(int id, const std::string& text) { Res().strings[id] = text; }

std::string LoadString(int id) {
    auto it = Res().strings.find(id);
    return it == Res().strings.end() ? std::string() : it->second;
}

void AddMenu(const MenuTemplate& menu) { Res().menus[menu.id] = menu; }

// The pointer stays good while other menus are added; adding the same id again assigns over the
// object it points to.
const MenuTemplate* FindMenu(int id) {
    auto it = Res().menus.find(id);
    return it == Res().menus.end() ? nullptr : &it->second;
}

void AddAccelerators(const AccelTable& table) { Res().accels[table.id] = table; }

const AccelTable* FindAccelerators(int id) {
    auto it = Res().accels.find(id);
    return it == Res().accels.end() ? nullptr : &it->second;
}

void AddDialogTemplate(const DialogTemplate& tmpl) { Res().dialogs[tmpl.id] = tmpl; }

const DialogTemplate* FindDialogTemplate(int id) {
    auto it = Res().dialogs.find(id);
    return it == Res().dialogs.end() ? nullptr : &it->second;
}

void AddImage(int id, const std::string& path) {
    Res().images[id] = ImageEntry{path, nullptr};
    // Without this, LoadImage would go on returning the earlier entry's picture.
    Res().imageCache.erase(id);
}

void AddImage(int id, std::function<QImage()> draw) {
    Res().images[id] = ImageEntry{std::string(), std::move(draw)};
    Res().imageCache.erase(id);
}

bool HasImage(int id) { return Res().images.count(id) != 0; }

QPixmap LoadImage(int id) {
    Resources& r = Res();
    auto cached = r.imageCache.find(id);
    if (cached != r.imageCache.end()) return cached->second;
    auto it = r.images.find(id);
    if (it == r.images.end()) return QPixmap();
    // A file that fails to load gives a null pixmap, which is cached as well and not retried until
    // AddImage runs again for that id.
    QPixmap pixmap = it->second.draw ? QPixmap::fromImage(it->second.draw()) : QPixmap(ToQString(it->second.path));
    r.imageCache[id] = pixmap;
    return pixmap;
}

// Looks only at the registry, so an icon whose file cannot be read still gives its id.
int LoadIcon(int id) { return HasImage(id) ? id : 0; }

}  // namespace ui
