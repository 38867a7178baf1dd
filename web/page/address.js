// What the page's address asks for:
//   clock=virtual   the program keeps no time and takes no keys of the visitor's (web_main.cpp)
//   keys=SCRIPT     the keys it types, as intro-record's --keys
//   look=crt|sharp  the look for this visit
//   study=open|closed
//   pack=URL        an intro pack of the page's own site
//   capture=N,N...  with the virtual clock, the refreshes the test hooks keep pictures of
//   test-hooks      the hooks the page's tests read and drive (test_hooks.js)
export function readAddress(search) {
  const params = new URLSearchParams(search);
  const virtualClock = params.get('clock') === 'virtual';
  const programArguments = [];
  if (virtualClock) programArguments.push('--clock=virtual');
  if (params.has('keys')) programArguments.push('--keys=' + params.get('keys'));
  return {
    virtualClock,
    programArguments,
    look: params.get('look'),
    study: params.get('study'),
    pack: params.has('pack') ? params.get('pack') : null,
    capture: new Set((params.get('capture') || '').split(',').filter(Boolean).map(Number)),
    testHooks: params.has('test-hooks'),
  };
}
