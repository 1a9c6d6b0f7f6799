"""The menu's pieces in the scene format: the weapon shop, its dialogs, and the in-level pause
and shop that a level's HUD adds (the demo level takes them from here).

Every function takes the path of the UI canvas it goes under and the path of the object that
holds the NewMenu, and returns object dicts; `new_menu_fields` gives the NewMenu's references
for what these functions made.
"""
from scene_parts.ui_kit import (BLUE, DIM, GOLD, GREEN, INK, MUTED, RED, SLATE, button, call, dialog, image, label,
                                obj, panel_box, panel_toggle, rt, shrink_to_fit, stretch, text, weapon_names)

# Prices rise with the weapon's power; the video entry pays its reward.
PRICES = {"gun": 300, "silencieux": 500, "mitraillette": 800, "ak47": 1000, "shotgun": 1500, "bazooka": 2500}
VIDEO_REWARD = 200


def shop_entries():
    """(sprite name, score change) of every shop entry: the six firearms by price, then the video."""
    firearms = [name for name in weapon_names() if name in PRICES]
    missing = set(PRICES) - set(firearms)
    if missing:
        raise SystemExit(f"menu_hud.py: no weapon named {sorted(missing)} in player/PlayerWeaponType.h")
    entries = [(name, -PRICES[name]) for name in sorted(firearms, key=lambda n: PRICES[n])]
    return entries + [("playVideo", VIDEO_REWARD)]


def new_menu_shop_fields(canvas):
    entries = shop_entries()
    return {
        "canvasArmes": f"{canvas}/Boutique",
        "canvasValidationArmes": f"{canvas}/ValidationAchat",
        "activerLaPub": f"{canvas}/PasDeConnexion",
        "armesImage1": f"{canvas}/Boutique/Image1",
        "armesImage2": f"{canvas}/Boutique/Image2",
        "prixText": f"{canvas}/Boutique/Prix",
        "Armes": [name for name, _ in entries],
        "Prix": [value for _, value in entries],
    }


def shop_panel(canvas, menu, back_calls, active=False, backdrop=None):
    """The shop: two picture slots, the arrows, the price, buy and back; `backdrop` (a colour)
    lays an opaque field under it, for a shop opened over a level."""
    m = "NewMenu"
    first_name, first_value = shop_entries()[0]
    children = [
        label("Titre", "BOUTIQUE", 0, 142, 300, 44, 46, GOLD),
        label("Aide", "Dépense ton score en armes", 0, 102, 360, 32, 22, MUTED),
        panel_box("Vitrine", 460, 190, 0, -5),
        obj("Image1", [rt(sizeDelta=[320, 150]), image(first_name, None, preserveAspect=True)], position=(0, -5)),
        obj("Image2", [rt(sizeDelta=[420, 180]), image(first_name, None, preserveAspect=True)], active=False,
            position=(0, -5)),
        button("Precedent", "<", -300, -5, 80, 80, SLATE, [call(menu, m, "ArmeChoix", 0)], 44, sprite="menu_bouton_carre"),
        button("Suivant", ">", 300, -5, 80, 80, SLATE, [call(menu, m, "ArmeChoix", 1)], 44, sprite="menu_bouton_carre"),
        label("Prix", f"PRIX : {first_value}", 0, -135, 500, 50, 36, INK),
        button("Acheter", "ACHETER", 0, -205, 320, 62, GREEN, [call(menu, m, "Acheter")], 32),
        button("Retour", "RETOUR", 0, -280, 320, 54, SLATE, back_calls, 28),
    ]
    if backdrop:
        children.insert(0, obj("Fond", [stretch(), image(None, backdrop)]))
    # The arrows reach x ±340, the title y 164 and the back button -307.
    return obj("Boutique", [stretch(), shrink_to_fit(700, 640)], children, active=active)


def purchase_dialog(canvas, menu):
    """The purchase confirmation; both buttons close it after the menu's call."""
    close = panel_toggle(f"{canvas}/ValidationAchat")
    yes = button("Oui", "OUI", -130, -60, 220, 64, GREEN,
                 [call(menu, "NewMenu", "ConfirmationAcheter", 0), call(f"{canvas}/ValidationAchat/Oui", "PanelToggle", "Hide")],
                 32, extra=[close])
    no = button("Non", "NON", 130, -60, 220, 64, RED,
                [call(menu, "NewMenu", "ConfirmationAcheter", 1), call(f"{canvas}/ValidationAchat/Non", "PanelToggle", "Hide")],
                32, extra=[close])
    return dialog("ValidationAchat", "Confirmer l'achat ?", [yes, no])


def no_network_notice(canvas, menu):
    """Shown when the connectivity check failed; its button reopens the shop."""
    ok = button("Ok", "D'ACCORD", 0, -70, 260, 64, BLUE, [call(menu, "NewMenu", "canvasArmesActive")], 30)
    return dialog("PasDeConnexion", "Pas de connexion internet : vidéos et achats sont indisponibles.",
                  [ok])


# ---- In a level ------------------------------------------------------------------------------

def level_pause_button(menu):
    """The HUD's pause control (goes under the level's HUD canvas, top right)."""
    components = [rt(anchoredPosition=[-60, -50], sizeDelta=[80, 80], anchorMin=[1, 1], anchorMax=[1, 1]),
                  image("menu_bouton_carre", [0.1, 0.1, 0.12, 0.75]), {"type": "Button", "fields": {"onClick": [
                      call(menu, "NewMenu", "PauseButton")]}}]
    return obj("BoutonPause", components, [obj("Label", [stretch(), text("II", 40, INK)])])


def level_menu_canvas(menu, hud, joystick, name="MenuNiveau", menu_scene="Menu"):
    """The level's menu canvas: the pause overlay (resume, shop, back to the menu) and the shop,
    with its dialogs. `hud` and `joystick` are the paths of the game view's two canvases."""
    canvas = name
    back = obj("VersLeMenu", [{"type": "SceneLink", "fields": {"scene": menu_scene}}])
    show_hud = obj("MontrerHud", [panel_toggle(hud)])
    show_joystick = obj("MontrerJoystick", [panel_toggle(joystick)])
    hide_shop = obj("FermerBoutique", [panel_toggle(f"{canvas}/Boutique")])
    overlay = obj("Pause", [stretch()], [
        obj("Voile", [stretch(), image(None, DIM)]),
        label("Titre", "PAUSE", 0, 150, 600, 80, 64, INK),
        button("Reprendre", "REPRENDRE", 0, 30, 360, 64, GREEN, [call(menu, "NewMenu", "PauseButton")], 32),
        button("Boutique", "BOUTIQUE", 0, -50, 360, 64, BLUE, [call(menu, "NewMenu", "canvasArmesActive")], 32),
        button("Menu", "MENU PRINCIPAL", 0, -130, 360, 64, SLATE, [call(f"{canvas}/Liens/VersLeMenu", "SceneLink", "Load")], 32),
    ], active=False)
    shop_back = [call(f"{canvas}/Liens/FermerBoutique", "PanelToggle", "Hide"),
                 call(f"{canvas}/Liens/MontrerHud", "PanelToggle", "Show"),
                 call(f"{canvas}/Liens/MontrerJoystick", "PanelToggle", "Show")]
    children = [overlay, shop_panel(canvas, menu, shop_back, backdrop=[0.06, 0.07, 0.10, 0.97]), purchase_dialog(canvas, menu), no_network_notice(canvas, menu),
                obj("Liens", [], [back, show_hud, show_joystick, hide_shop])]
    return obj(canvas, [{"type": "Canvas", "fields": {"referenceHeight": 720, "sortingOrder": 2}}], children)


def level_new_menu(hud, joystick, score_label, name="MenuNiveau", menu_object="Menu"):
    """The level's NewMenu object; `score_label` is an object with a Text for "SCORE : ..."."""
    fields = {"canvasJoystick": joystick, "canvasGameThis": hud, "canvasPause": f"{name}/Pause", "scoreText": score_label}
    fields.update(new_menu_shop_fields(name))
    return obj(menu_object, [{"type": "NewMenu", "fields": fields}])
