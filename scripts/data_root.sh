# The data root of the start command: the user's data folder, outside the build tree, so that
# deleting build/ or cleaning the tree leaves the books alone.
#
# Qmark reads its data root from the machine hive's "Datapath" (registry.ini under the first
# XDG configuration folder). The start command gives Qmark a machine hive of the user's own,
# in front of the system's folders, holding "Datapath" = $XDG_DATA_HOME/Quillmark
# (~/.local/share/Quillmark); a hive that is already there is left as it is, so the data root
# can be moved by editing it. Books an earlier start kept in build/bin/Data move there once.
#
# qm_user_data_root OLD_DATA_FOLDER: exports XDG_CONFIG_DIRS and prints the hive file.
qm_user_data_root() {
  local old="$1"
  local data="${XDG_DATA_HOME:-$HOME/.local/share}/Quillmark"
  local config="${XDG_CONFIG_HOME:-$HOME/.config}/Quillmark/machine"
  local hive="$config/Quillmark/registry.ini"
  mkdir -p "$config/Quillmark"
  if [ ! -f "$hive" ]; then
    printf '[SOFTWARE\\Harrowby\\Quillmark]\nDatapath="%s"\n' "$data" > "$hive.tmp"
    mv "$hive.tmp" "$hive"
  fi
  if [ -d "$old" ] && [ ! -e "$data" ]; then
    mkdir -p "$(dirname "$data")"
    mv "$old" "$data"
  fi
  export XDG_CONFIG_DIRS="$config:${XDG_CONFIG_DIRS:-/etc/xdg}"
  echo "$hive"
}
