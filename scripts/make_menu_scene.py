#!/usr/bin/env python3
"""Writes the menu scenes: assets/scenes/Menu.json (scene 0: level list, confirmation, options,
shop, error canvas, all driven by NewMenu) and assets/scenes/MenuClassique.json (the older Menu
with its level picker and weapon panel), and tests/fixtures/scenes/level_menu.json (the pieces a
level's HUD takes, in a bare level). Rerun after changing it; the scene files are committed.

    python3 scripts/make_menu_scene.py [--check]   # --check: the committed files are what it writes
"""
import pathlib
import re
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))

from scene_parts.menu_hud import (PRICES, level_menu_canvas, level_new_menu, level_pause_button, new_menu_shop_fields,
                                  no_network_notice, purchase_dialog, shop_entries, shop_panel)
from scene_parts.ui_kit import (ROOT, BACKDROP, BLUE, GOLD, GREEN, INK, MUTED, PANEL, RED, SLATE, button, call, dialog,
                                image, label, obj, panel_box, panel_toggle, rt, shrink_to_fit, stretch, text,
                                weapon_names, write_scene)

UI = "UI"
MENU = "Menu"
LEGACY_SCENE = "MenuClassique"


def canvas(children):
    return obj(UI, [{"type": "Canvas", "fields": {"referenceHeight": 720}}], children)


def backdrop():
    """A dark field with a lighter band and a title."""
    return [
        obj("Fond", [stretch(), image(None, BACKDROP)]),
        obj("Bande", [rt(anchorMin=[0, 0.5], anchorMax=[1, 0.5], sizeDelta=[0, 420], anchoredPosition=[0, -40]), image(None, [0.09, 0.11, 0.15, 1])]),
        obj("Liseré", [rt(anchorMin=[0, 0.5], anchorMax=[1, 0.5], sizeDelta=[0, 3], anchoredPosition=[0, 171]),
                       image(None, [0.98, 0.78, 0.26, 0.5])]),
        title("FURTIF"),
        subtitle("INFILTRATION  ·  DISCRÉTION  ·  ACTION"),
    ]


def title(value):
    return label("Titre", value, 0, 272, 370, 76, 104, INK)


def subtitle(value):
    return label("SousTitre", value, 0, 206, 460, 36, 22, MUTED)


def score_label():
    """Top right, above the title's letters even where the screen is no wider than high."""
    return obj("Score", [rt(anchorMin=[1, 1], anchorMax=[1, 1], pivot=[1, 1], anchoredPosition=[-32, -12],
                            sizeDelta=[260, 36]), text("SCORE : 0", 30, GOLD, alignment=5)])


ARENA_SCENE = "Arene"


def levels_panel():
    """The level list (every level "Niveau" unlocks, up to ten, fits below the control when
    open), play, continue, level 1, the arena, the shop and the options."""
    m = "NewMenu"
    dropdown = obj("Liste", [rt(sizeDelta=[380, 40]), image("menu_bouton", [0.18, 0.21, 0.28, 1]),
                             {"type": "Dropdown", "fields": {"captionText": f"{UI}/Niveaux/Liste/Caption"}}],
                   [obj("Caption", [rt(anchorMin=[0, 0], anchorMax=[1, 1], sizeDelta=[-40, 0]),
                                    text("", 26, INK, alignment=3)], position=(4, 0)),
                    obj("Fleche", [rt(anchorMin=[1, 0], anchorMax=[1, 1], pivot=[1, 0.5], sizeDelta=[48, 0],
                                      anchoredPosition=[-6, 0]), text("▼", 22, MUTED)])],
                   position=(0, 110))
    arena = obj("VersArene", [{"type": "SceneLink", "fields": {"scene": ARENA_SCENE}}])
    children = [
        label("Choix", "CHOISIS TON NIVEAU", 0, 146, 500, 24, 20, MUTED),
        dropdown,
        button("Jouer", "JOUER", 0, 40, 380, 68, GREEN, [call(MENU, m, "Jouer")], 36),
        button("Continuer", "CONTINUER", -196, -54, 180, 60, BLUE, [call(MENU, m, "LastGame")], 24),
        button("Nouvelle", "NIVEAU 1", 0, -54, 180, 60, BLUE, [call(MENU, m, "FirstGame")], 24),
        button("Arene", "ARÈNE", 196, -54, 180, 60, RED, [call(f"{UI}/Niveaux/Liens/VersArene", "SceneLink", "Load")], 24),
        button("Boutique", "BOUTIQUE", -100, -144, 180, 60, SLATE, [call(MENU, m, "canvasArmesActive")], 24),
        button("Options", "OPTIONS", 100, -144, 180, 60, SLATE, [call(MENU, m, "canvasOptionsActive")], 24),
        obj("Liens", [], [arena]),
    ]
    return obj("Niveaux", [stretch()], children)


def key_actions():
    """(label, name) of every remappable action, in the order of the game's table."""
    table = (ROOT / "platform" / "GameOptions.h").read_text()
    return [(caption, name) for name, caption in re.findall(r'KeyActionInfo\{KeyAction::\w+, "(\w+)", "([^"]+)"', table)]


KEY_ACTIONS = key_actions()


def option_row(name, caption, y, controls):
    """A setting's caption on the left column and its controls."""
    return [label(f"{name}Nom", caption, -420, y, 280, 40, 24, MUTED, alignment=3)] + controls


def volume_row(name, caption, y, operation):
    panel = f"{UI}/Options"
    return option_row(name, caption, y, [
        button(f"{name}Moins", "−", -240, y, 50, 40, SLATE, [call(panel, "OptionsMenu", operation, 0)], 26,
               sprite="menu_bouton_carre"),
        label(f"{name}Valeur", "100 %", -160, y, 100, 40, 24, INK),
        button(f"{name}Plus", "+", -80, y, 50, 40, SLATE, [call(panel, "OptionsMenu", operation, 1)], 26,
               sprite="menu_bouton_carre"),
    ])


def toggle_row(name, caption, y, operation, width=170):
    """The button's own caption shows the value."""
    panel = f"{UI}/Options"
    return option_row(name, caption, y, [
        button(f"{name}Bouton", "", -160 + (width - 170) // 2, y, width, 40, BLUE,
               [call(panel, "OptionsMenu", operation)], 20)])


def key_rows(top, step):
    panel = f"{UI}/Options"
    rows = []
    for i, (caption, _) in enumerate(KEY_ACTIONS):
        y = top - i * step
        rows += [
            label(f"Touche{i}Nom", caption, 150, y, 230, 34, 20, MUTED, alignment=3),
            label(f"Touche{i}Valeur", "", 340, y, 190, 34, 20, INK),
            button(f"Touche{i}Changer", "CHANGER", 510, y, 120, 32, SLATE, [call(panel, "OptionsMenu", "RemapKey", i)],
                   16),
        ]
    return rows


def options_panel():
    """Sound, display, controls and keys on the left and right; back and the older menu below."""
    m = "NewMenu"
    panel = f"{UI}/Options"
    old_menu = obj("VersAncienMenu", [{"type": "SceneLink", "fields": {"scene": LEGACY_SCENE}}])
    rows = (volume_row("Volume", "Volume général", 100, "MasterVolume")
            + volume_row("Effets", "Volume des effets", 50, "EffectsVolume")
            + toggle_row("Daltonien", "Mode daltonien", 0, "ToggleColorBlind")
            + toggle_row("PleinEcran", "Plein écran", -50, "ToggleFullscreen")
            + toggle_row("Commandes", "Visée (niveaux)", -100, "ToggleLayout", width=230)
            + toggle_row("Marques", "Marques des gardes", -150, "ToggleMarks"))
    children = [
        label("Titre", "OPTIONS", 0, 150, 300, 60, 44, GOLD),
        label("Touches", "TOUCHES", 340, 118, 300, 30, 22, GOLD),
    ] + rows + key_rows(80, 36) + [
        button("ParDefaut", "TOUCHES PAR DÉFAUT", 340, -250, 300, 44, SLATE, [call(panel, "OptionsMenu", "DefaultKeys")], 20),
        button("AncienMenu", "ANCIEN MENU", -300, -250, 300, 52, BLUE,
               [call(f"{panel}/Liens/VersAncienMenu", "SceneLink", "Load")], 24),
        button("Retour", "RETOUR", 0, -318, 300, 52, SLATE, [call(MENU, m, "canvasGameActive")], 26),
        obj("Liens", [], [old_menu]),
    ]
    fields = {
        "masterVolumeText": f"{panel}/VolumeValeur", "effectsVolumeText": f"{panel}/EffetsValeur",
        "colorBlindText": f"{panel}/DaltonienBouton/Label", "fullscreenText": f"{panel}/PleinEcranBouton/Label",
        "layoutText": f"{panel}/CommandesBouton/Label", "marksText": f"{panel}/MarquesBouton/Label",
        "keyTexts": [f"{panel}/Touche{i}Valeur" for i in range(len(KEY_ACTIONS))],
    }
    # Two columns from x -560 to 570 and rows from y 180 down to -344: the box, with a margin.
    return obj("Options", [stretch(), shrink_to_fit(1160, 700), {"type": "OptionsMenu", "fields": fields}], children,
               active=False)


def level_confirmation():
    m = "NewMenu"
    yes = button("Oui", "OUI", -130, -60, 220, 64, GREEN, [call(MENU, m, "ConfirmationJouer", 0)], 32)
    no = button("Non", "NON", 130, -60, 220, 64, RED, [call(MENU, m, "ConfirmationJouer", 1)], 32)
    return dialog("ValidationNiveau", "Lancer ce niveau ?", [yes, no])


def error_canvas():
    """Closed by erreur404; in the menu scene, which has no game view, the button also hides it."""
    ok = button("Ok", "D'ACCORD", 0, -70, 260, 64, BLUE,
                [call(MENU, "NewMenu", "erreur404"), call(f"{UI}/Erreur404/Ok", "PanelToggle", "Hide"),
                 call(MENU, "NewMenu", "canvasGameActive")], 30, extra=[panel_toggle(f"{UI}/Erreur404")])
    return dialog("Erreur404", "Une erreur est survenue : la vidéo n'a pas pu être montrée.", [ok])


def main_menu():
    fields = {
        "niveaux": f"{UI}/Niveaux/Liste",
        "niveauxChoix": f"{UI}/Niveaux/Liste/Caption",
        "canvasGame": f"{UI}/Niveaux",
        "canvasOptions": f"{UI}/Options",
        "canvasValidationGame": f"{UI}/ValidationNiveau",
        "canvasErreur404": f"{UI}/Erreur404",
        "scoreText": f"{UI}/Score",
    }
    fields.update(new_menu_shop_fields(UI))
    back = [call(MENU, "NewMenu", "canvasGameActive")]
    ui = canvas(backdrop() + [score_label(), levels_panel(), shop_panel(UI, MENU, back), options_panel(),
                              level_confirmation(), purchase_dialog(UI, MENU), no_network_notice(UI, MENU),
                              error_canvas()])
    return {"objects": [
        {"name": "Manager", "components": [{"type": "GameManager"}]},
        {"name": MENU, "components": [{"type": "NewMenu", "fields": fields}]},
        ui,
    ]}


# ---- The older menu --------------------------------------------------------------------------

def legacy_score():
    corner = dict(anchorMin=[1, 1], anchorMax=[1, 1], pivot=[1, 1])
    return obj("Score", [rt(anchoredPosition=[-32, -20], sizeDelta=[140, 90], **corner)], [
        obj("Titre", [rt(anchorMin=[0, 1], anchorMax=[1, 1], pivot=[0.5, 1], sizeDelta=[0, 30], anchoredPosition=[0, 0]),
                      text("SCORE", 20, MUTED, alignment=2)]),
        obj("Valeur", [rt(anchorMin=[0, 0], anchorMax=[1, 0], pivot=[0.5, 0], sizeDelta=[0, 56], anchoredPosition=[0, 0]),
                       text("0", 40, GOLD, alignment=8)]),
    ])


def legacy_menu():
    m = "Menu"
    L = "UI"
    firearms = [name for name, _ in shop_entries() if name in PRICES]
    picker = obj("ChoixNiveau", [stretch()], [
        label("Aide", "NIVEAU", 0, 110, 400, 36, 24, MUTED),
        button("Moins", "<", -170, 50, 80, 80, SLATE, [call(m, m, "NiveauChoix", 0)], 44, sprite="menu_bouton_carre"),
        panel_box("Cadre", 220, 90, 0, 50),
        label("Niveau", "1", 0, 50, 220, 80, 52, INK),
        button("Plus", ">", 170, 50, 80, 80, SLATE, [call(m, m, "NiveauChoix", 1)], 44, sprite="menu_bouton_carre"),
    ])
    weapons = obj("Armes", [stretch()], [
        panel_box("Vitrine", 420, 190, 0, 40),
        obj("Image", [rt(sizeDelta=[320, 160]), image(firearms[0], None, preserveAspect=True)], position=(0, 40)),
        obj("Image2", [rt(sizeDelta=[320, 160]), image(firearms[0], None, preserveAspect=True)], position=(0, 40)),
        button("Precedent", "<", -280, 40, 80, 80, SLATE, [call(m, m, "ArmeChoix", 0)], 44, sprite="menu_bouton_carre"),
        button("Suivant", ">", 280, 40, 80, 80, SLATE, [call(m, m, "ArmeChoix", 1)], 44, sprite="menu_bouton_carre"),
        label("Prix", "0", 0, -80, 400, 50, 40, GOLD),
        button("Acheter", "ACHETER", 0, -150, 300, 60, GREEN, [call(m, m, "Achter")], 30),
    ], active=False)
    options = obj("Option", [stretch()], [
        label("Texte", "Ancien menu : choisis un niveau avec les flèches, puis JOUER. Le niveau MENU ramène au menu principal.",
              0, 40, 640, 120, 24, MUTED),
    ], active=False)
    # Three buttons from x -370 to 370; the weapon panel's arrows reach y 80 and the buttons -262.
    menu_canvas = obj("Menu", [stretch(), shrink_to_fit(780, 560)], [
        picker, weapons, options,
        button("Jouer", "JOUER", -260, -230, 220, 64, GREEN, [call(m, m, "Jouer", 1)], 30),
        button("VoirArmes", "ARMES", 0, -230, 220, 64, BLUE, [call(m, m, "ArmeActive")], 30),
        button("VoirOptions", "AIDE", 260, -230, 220, 64, SLATE, [call(m, m, "OptionActive")], 30),
    ])
    levels_canvas = obj("Niveaux", [stretch()], [
        label("Texte", "Niveaux", 0, 0, 400, 60, 40, INK),
        button("Retour", "RETOUR", 0, -100, 260, 60, SLATE, [call(m, m, "Niveaux", 1)], 28),
    ], active=False)
    ui = obj(L, [{"type": "Canvas", "fields": {"referenceHeight": 720}}],
             backdrop()[:3] + [title("FURTIF"), subtitle("MENU CLASSIQUE"),
                               legacy_score(), menu_canvas, levels_canvas])
    fields = {
        "Cniveaux": f"{L}/Niveaux", "Cmenu": f"{L}/Menu", "testMesh": f"{L}/Menu/ChoixNiveau/Niveau",
        "armesImage": f"{L}/Menu/Armes/Image", "armesImage2": f"{L}/Menu/Armes/Image2",
        "niveauImage": f"{L}/Menu/ChoixNiveau", "armeActive": f"{L}/Menu/Armes", "option": f"{L}/Menu/Option",
        "prixText": f"{L}/Menu/Armes/Prix", "Armes": firearms, "Prix": [PRICES[name] for name in firearms],
    }
    # The older menu has no score label of its own; the manager's HUD label shows the plain number.
    manager = {"scoreText2": f"{L}/Score/Valeur", "scoreTextBG2": f"{L}/Score/Valeur"}
    return {"objects": [
        {"name": "Manager", "components": [{"type": "GameManager", "fields": manager}]},
        {"name": m, "components": [{"type": "Menu", "fields": fields}]},
        ui,
    ]}


def bare_level_with_menu():
    """The in-level pieces in a level with nothing else, for the tests."""
    hud = obj("HUD", [{"type": "Canvas", "fields": {"referenceHeight": 720}}], [
        label("Score", "", 0, 300, 400, 40, 28), level_pause_button("Menu")])
    return {"objects": [
        {"name": "Manager", "components": [{"type": "GameManager"}]},
        obj("Joystick", [{"type": "Canvas", "fields": {"referenceHeight": 720}}]),
        hud,
        level_menu_canvas("Menu", "HUD", "Joystick"),
        level_new_menu("HUD", "Joystick", "HUD/Score"),
    ]}


def main(check):
    assert set(PRICES) <= set(weapon_names())
    scenes = {"assets/scenes/Menu.json": main_menu(), f"assets/scenes/{LEGACY_SCENE}.json": legacy_menu(),
              "tests/fixtures/scenes/level_menu.json": bare_level_with_menu()}
    stale = [name for name, scene in scenes.items() if not write_scene(name, scene, check)]
    for name in stale:
        print(f"{name} is not what scripts/make_menu_scene.py writes: rerun it and commit the file", file=sys.stderr)
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:] == ["--check"]))
