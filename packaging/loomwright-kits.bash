# bash completion for loomwright-kits

_loomwright_kits()
{
    local cur prev commands keys
    cur="${COMP_WORDS[COMP_CWORD]}"
    prev="${COMP_WORDS[COMP_CWORD-1]}"
    commands="show check export set import keys history undo help"
    if [ "$COMP_CWORD" -eq 1 ]; then
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
        return
    fi
    case "$prev" in
        --format) COMPREPLY=($(compgen -W "csv json" -- "$cur")); return ;;
        help) COMPREPLY=($(compgen -W "$commands" -- "$cur")); return ;;
    esac
    local command="${COMP_WORDS[1]}" seen_dashes=0 w
    for w in "${COMP_WORDS[@]:2:COMP_CWORD-2}"; do [ "$w" = "--" ] && seen_dashes=1; done
    if [[ "$cur" == -* && $seen_dashes -eq 0 ]]; then
        case "$command" in
            show) COMPREPLY=($(compgen -W "--help --" -- "$cur")) ;;
            check) COMPREPLY=($(compgen -W "--quiet --help --" -- "$cur")) ;;
            export) COMPREPLY=($(compgen -W "--format --quiet --help --" -- "$cur")) ;;
            set) COMPREPLY=($(compgen -W "--dry-run --quiet --help --" -- "$cur")) ;;
            keys) COMPREPLY=($(compgen -W "--format --help" -- "$cur")) ;;
            import) COMPREPLY=($(compgen -W "--into --format --dry-run --quiet --help --" -- "$cur")) ;;
            history) COMPREPLY=($(compgen -W "--all --help --" -- "$cur")) ;;
            undo) COMPREPLY=($(compgen -W "--to --dry-run --help --" -- "$cur")) ;;
        esac
        return
    fi
    if [ "$command" = "set" ] && [ $seen_dashes -eq 0 ]; then
        keys="@LOOMWRIGHT_KEYS@"
        compopt -o nospace 2>/dev/null
        COMPREPLY=($(compgen -W "$keys" -S = -- "$cur"))
        return
    fi
    compopt -o filenames 2>/dev/null
    if [ "$command" = "import" ] && [ "$prev" != "--into" ]; then
        COMPREPLY=($(compgen -f -- "$cur"))
    else
        COMPREPLY=($(compgen -d -- "$cur"))
    fi
}
complete -F _loomwright_kits loomwright-kits
