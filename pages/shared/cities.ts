// The cities the pet can watch the weather of, in the order of the settings page's selector.

export interface City {
  /** Stable key stored in the `weatherCity` preference. */
  id: string;
  name: string;
  en: string;
  /** Decimal degrees, sent exactly as written here. */
  lat: number;
  lon: number;
}

export const cities: readonly City[] = Object.freeze(
  (
    [
      ['seoul', '서울', 'Seoul', 37.5665, 126.978],
      ['incheon', '인천', 'Incheon', 37.4563, 126.7052],
      ['suwon', '수원', 'Suwon', 37.2636, 127.0286],
      ['seongnam', '성남', 'Seongnam', 37.42, 127.1267],
      ['chuncheon', '춘천', 'Chuncheon', 37.8813, 127.7298],
      ['gangneung', '강릉', 'Gangneung', 37.7519, 128.8761],
      ['cheongju', '청주', 'Cheongju', 36.6424, 127.489],
      ['daejeon', '대전', 'Daejeon', 36.3504, 127.3845],
      ['sejong', '세종', 'Sejong', 36.48, 127.289],
      ['jeonju', '전주', 'Jeonju', 35.8242, 127.148],
      ['gwangju', '광주', 'Gwangju', 35.1595, 126.8526],
      ['daegu', '대구', 'Daegu', 35.8714, 128.6014],
      ['pohang', '포항', 'Pohang', 36.019, 129.3435],
      ['ulsan', '울산', 'Ulsan', 35.5384, 129.3114],
      ['busan', '부산', 'Busan', 35.1796, 129.0756],
      ['changwon', '창원', 'Changwon', 35.2281, 128.6811],
      ['jeju', '제주', 'Jeju', 33.4996, 126.5312],
    ] as const
  ).map(([id, name, en, lat, lon]) => Object.freeze({ id, name, en, lat, lon })),
);

/** The city with that id, or null (also for ids inherited from objects, such as "constructor"). */
export function findCity(id: string | null | undefined): City | null {
  return cities.find((city) => city.id === id) ?? null;
}
