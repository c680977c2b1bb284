# bash completion for prowl: its commands, then each command's options.
_prowl() {
  local cur prev words cword
  _init_completion || return
  local commands="play run validate soak version help"
  if [ "$cword" -eq 1 ]; then
    mapfile -t COMPREPLY < <(compgen -W "$commands --help --version" -- "$cur")
    return
  fi
  case $prev in
    --prefs | --project | --input | --dump | --record)
      _filedir
      return
      ;;
    --screenshot-dir)
      _filedir -d
      return
      ;;
  esac
  local options
  case ${words[1]} in
    help) [ "$cword" -eq 2 ] && mapfile -t COMPREPLY < <(compgen -W "play run validate soak version" -- "$cur"); return ;;
    play) options="--scene --prefs --project --width --height --fullscreen --hidden --frames --quality --screenshot-dir --stats --quiet --input --bot --fixed-fps --pixel-ratio --adverts --help" ;;
    run) options="--scene --seconds --frames --fps --prefs --project --input --dump --adverts --bot --campaign --pace --record --hash --novice --reaction --aim-noise --quiet --help" ;;
    soak) options="--laps --levels --fps --memory-tolerance --step-tolerance --project --verbose --help" ;;
    validate)
      if [[ $cur != -* ]]; then
        _filedir yaml
        return
      fi
      options="--project --help"
      ;;
    *) return ;;
  esac
  mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
}
complete -F _prowl prowl
