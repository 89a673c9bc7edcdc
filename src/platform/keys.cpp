/*
 * Turns SDL's events into the platform's events. virtual_key maps a key symbol to a virtual-key
 * code, key_or_button_event uses it for key events and numbers mouse buttons, and pump_events
 * drains SDL's queue by trying key_or_button_event first and then handling pointer moves, the quit
 * request and window events through the caller's event_view.
 */
#include "platform/keys.h"

int virtual_key(SDL_Keycode sym)
{
    // Letters, digits and F1..F12 are taken as runs of consecutive symbols: SDLK_c is 'A' + 2, so
    // 67, and F5 is 112 + 4, so 116.
    if (sym >= SDLK_a && sym <= SDLK_z) return 'A' + static_cast<int>(sym - SDLK_a);
    if (sym >= SDLK_0 && sym <= SDLK_9) return '0' + static_cast<int>(sym - SDLK_0);
    if (sym >= SDLK_F1 && sym <= SDLK_F12) return 112 + static_cast<int>(sym - SDLK_F1);
    switch (sym) {
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    case SDLK_RETURN: case SDLK_KP_ENTER: return 13;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return 16;
    case SDLK_LCTRL: case SDLK_RCTRL: return 17;
    case SDLK_LALT: case SDLK_RALT: return 18;
    case SDLK_PAUSE: return 19;
    case SDLK_CAPSLOCK: return 20;
    case SDLK_ESCAPE: return 27;
    case SDLK_SPACE: return 32;
    case SDLK_PAGEUP: return 33;
    case SDLK_PAGEDOWN: return 34;
    case SDLK_END: return 35;
    case SDLK_HOME: return 36;
    case SDLK_LEFT: return 37;
    case SDLK_UP: return 38;
    case SDLK_RIGHT: return 39;
    case SDLK_DOWN: return 40;
    case SDLK_INSERT: return 45;
    case SDLK_DELETE: return 46;
    case SDLK_KP_PLUS: return 107;
    case SDLK_KP_MINUS: return 109;
    default: return 0;
    }
}

int key_or_button_event(const SDL_Event& e, plat_event* out)
{
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        out->kind = e.type == SDL_KEYDOWN ? PLAT_KEY_DOWN : PLAT_KEY_UP;
        out->key = virtual_key(e.key.keysym.sym);
        // A key with no code gives 0. pump_events then tries its switch, where key events fall to
        // default and are dropped.
        return out->key != 0;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        out->kind = e.type == SDL_MOUSEBUTTONDOWN ? PLAT_BUTTON_DOWN : PLAT_BUTTON_UP;
        // Any button but left and right, such as the middle one, is 3.
        out->key = e.button.button == SDL_BUTTON_LEFT ? 1 : e.button.button == SDL_BUTTON_RIGHT ? 2 : 3;
        return 1;
    default: return 0;
    }
}

void pump_events(plat_event_handler handler, const event_view& view)
{
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // Zeroed so that the fields an event kind does not set, such as x and y for PLAT_CLOSE,
        // reach the handler as 0.
        plat_event pe{};
        if (key_or_button_event(e, &pe)) {
            handler(pe);
            continue;
        }
        switch (e.type) {
        case SDL_MOUSEMOTION:
            pe.kind = PLAT_MOUSE_MOVE;
            view.place(e.motion.x, e.motion.y, &pe.x, &pe.y);
            break;
        case SDL_QUIT:
            pe.kind = PLAT_CLOSE;
            break;
        case SDL_WINDOWEVENT:
            // Window events the view does not report are skipped rather than handed on.
            if (!view.window_event(e.window)) continue;
            pe.kind = PLAT_CLOSE;
            break;
        default:
            continue;
        }
        handler(pe);
    }
}
