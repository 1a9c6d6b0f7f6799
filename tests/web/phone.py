"""The phone the browser tests play on: a mid-range phone's screen as
Emulation.setDeviceMetricsOverride takes it, held upright and turned on its side."""

PORTRAIT = {"width": 412, "height": 915, "deviceScaleFactor": 2.6, "mobile": True,
            "screenOrientation": {"type": "portraitPrimary", "angle": 0}}
LANDSCAPE = {"width": 915, "height": 412, "deviceScaleFactor": 2.6, "mobile": True,
             "screenOrientation": {"type": "landscapePrimary", "angle": 90}}
