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
    local command="${COMP_WORDS[1]}" seen_dashes=0 w
    for w in "${COMP_WORDS[@]:2:COMP_CWORD-2}"; do [ "$w" = "--" ] && seen_dashes=1; done
    # The values each option takes, and nothing else after it.
    local formats="csv json"
    [ "$command" = keys ] && formats="text json"
    if [ $seen_dashes -eq 0 ]; then
        case "$cur" in
            --format=*) COMPREPLY=($(compgen -P --format= -W "$formats" -- "${cur#--format=}")); return ;;
            --to=*|--run=*|--wait=*) COMPREPLY=(); return ;;
            --into=*) compopt -o filenames 2>/dev/null
                      mapfile -t COMPREPLY < <(compgen -P --into= -d -- "${cur#--into=}"); return ;;
        esac
        case "$prev" in
            --format) COMPREPLY=($(compgen -W "$formats" -- "$cur")); return ;;
            --to|--run|--wait) COMPREPLY=(); return ;;
        esac
    fi
    if [ "$command" = help ]; then
        [ "$COMP_CWORD" -eq 2 ] && COMPREPLY=($(compgen -W "${commands% help}" -- "$cur")) || COMPREPLY=()
        return
    fi
    if [[ "$cur" == -* && $seen_dashes -eq 0 ]]; then
        case "$command" in
            show) COMPREPLY=($(compgen -W "--help --" -- "$cur")) ;;
            check) COMPREPLY=($(compgen -W "--quiet -0 --null --help --" -- "$cur")) ;;
            export) COMPREPLY=($(compgen -W "--format --quiet --help --" -- "$cur")) ;;
            set) COMPREPLY=($(compgen -W "--dry-run --quiet --wait --help --" -- "$cur")) ;;
            keys) COMPREPLY=($(compgen -W "--format --help" -- "$cur")) ;;
            import) COMPREPLY=($(compgen -W "--into --format --dry-run --quiet --wait --help --" -- "$cur")) ;;
            history) COMPREPLY=($(compgen -W "--all --help --" -- "$cur")) ;;
            undo) COMPREPLY=($(compgen -W "--to --run --dry-run --wait --help --" -- "$cur")) ;;
        esac
        return
    fi
    if [ "$command" = keys ]; then
        COMPREPLY=()
        return
    fi
    if [ "$command" = "set" ] && [ $seen_dashes -eq 0 ]; then
        keys="@LOOMWRIGHT_KEYS@"
        compopt -o nospace 2>/dev/null
        COMPREPLY=($(compgen -W "$keys" -S = -- "$cur"))
        return
    fi
    # Paths one per line, never split at their spaces; bash quotes them.
    compopt -o filenames 2>/dev/null
    if [ "$command" = "import" ] && [ "$prev" != "--into" ]; then
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    else
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
    fi
}
complete -F _loomwright_kits loomwright-kits
