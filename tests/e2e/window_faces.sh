# The faces of the launcher's window that the screenshot tests take, for
# window_shots.sh (the native window) and wine_window_shots.sh (the Windows
# executable under wine), which compare them with the same references.
#
# name | preview words | launcher.json of the run (empty: none) | the user's
# folder name under the run's home (empty: none; the per-user folder, shown
# in the options, lies under it, as under a Windows user name). The picture
# of the video at the moment of the screenshot depends on how fast the machine
# decodes, so every face but the first is taken over the still background and
# compared closely; the first, with the video, only for what moves less than
# the video can (the window's own pieces, its texts).
offline='{"account":{"kind":"Offline","name":"Vandrelle"},"ram_mb":4096,"optional":{},"install_dir":null,"dark":true,"video":true,"event_code":"VERANO"}'
# NUEVO: an event whose name goes beyond Latin-1.
nuevo='{"account":{"kind":"Offline","name":"Vandrelle"},"ram_mb":4096,"optional":{},"install_dir":null,"dark":true,"video":true,"event_code":"NUEVO"}'
# A saved code the world does not know: the start-up work then loads no
# optional mods, so the overlay's list cannot appear or not by chance.
unknown='{"account":null,"ram_mb":4096,"optional":{},"install_dir":null,"dark":true,"video":true,"event_code":"NINGUNO"}'
# A dozen optional mods: more rows than the options overlay shows at once.
dozen='{"account":null,"ram_mb":4096,"optional":{},"install_dir":null,"dark":true,"video":true,"event_code":"DOCENA"}'
cases=(
  "none||"
  "options|options still|$unknown"
  "light|light still|"
  "still|still|"
  "account|account still|"
  "code|code still|$offline"
  "turn|account turn still|"
  "event|account still|$offline"
  "mods|options still|$dozen"
  "nuevo|account still|$nuevo"
  "folder|options still|$unknown|Łukasz Пётр"
)
