# Sourced by the build scripts: installs the packages missing from a list.
#   source scripts/setup.sh run    what building and running the program needs
#   source scripts/setup.sh test   that, and what the tests and benchmarks need
# The two lists are here.
planimond_run_packages=(cmake g++ make qt6-base-dev qt6-svg-dev fonts-dejavu-core fonts-liberation2)
planimond_test_packages=(googletest libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool poppler-utils
  desktop-file-utils shared-mime-info)
case "${1:-}" in
  run) planimond_packages=("${planimond_run_packages[@]}") ;;
  test) planimond_packages=("${planimond_run_packages[@]}" "${planimond_test_packages[@]}") ;;
  *) echo "setup.sh: say run or test" >&2; return 2 ;;
esac
planimond_missing=()
for p in "${planimond_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || planimond_missing+=("$p")
done
if [ ${#planimond_missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q </dev/null
  apt-get install -y -q "${planimond_missing[@]}" </dev/null
fi
unset planimond_run_packages planimond_test_packages planimond_packages planimond_missing
